// The Velmoran byte substitution. It is its own inverse: applying it twice gives back
// the input, so the same call encodes and decodes.
//
//   0xB0..0xBF  ->  0x6F - byte (mod 256)   0xB0 <-> 0xBF ... 0xB7 <-> 0xB8
//   'a'..'z'    ->  0xDB - byte             a <-> z ... m <-> n
//   'A'..'Z'    ->  0x9B - byte             A <-> Z ... M <-> N
//   any other byte stays as it is.
#pragma once

#include <cstddef>
#include <cstdint>

// The image of one byte: the rule itself, which every kernel and the text model follow.
constexpr std::uint8_t EnDecodeByte(std::uint8_t value) {
  if (value > 0xAF && value < 0xC0) return static_cast<std::uint8_t>(0x6F - value);
  if (value >= 0x61 && value <= 0x7A) return static_cast<std::uint8_t>(0xDB - value);
  if (value >= 0x41 && value <= 0x5A) return static_cast<std::uint8_t>(0x9B - value);
  return value;
}

// Whether the substitution changes value (a letter or a byte 0xB0..0xBF).
constexpr bool EnDecodeChanges(std::uint8_t value) { return EnDecodeByte(value) != value; }

// Replaces the first length bytes of buffer by their images, in place. A length of zero
// or less does nothing. Uses the fastest kernel the processor supports.
void EnDecodeBuffer(std::uint8_t* buffer, std::int32_t length);

// Whether converting would change any of the size bytes at data.
bool ConversionChangesAnything(const std::uint8_t* data, std::size_t size);
