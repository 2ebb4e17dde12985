// The Velmoran byte substitution. It is its own inverse: applying it twice gives back
// the input, so the same call encodes and decodes.
//
//   0xB0..0xBF  ->  0x6F - byte (mod 256)   0xB0 <-> 0xBF ... 0xB7 <-> 0xB8
//   'a'..'z'    ->  0xDB - byte             a <-> z ... m <-> n
//   'A'..'Z'    ->  0x9B - byte             A <-> Z ... M <-> N
//   any other byte stays as it is.
#pragma once

#include <cstdint>

// The image of one byte.
std::uint8_t EnDecodeByte(std::uint8_t value);

// Replaces the first length bytes of buffer by their images, in place. A length of zero
// or less does nothing. Uses the fastest kernel the processor supports.
void EnDecodeBuffer(std::uint8_t* buffer, std::int32_t length);
