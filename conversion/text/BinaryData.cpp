#include "BinaryData.h"

#include <cstring>
#include <string_view>

#include "EnDecode.h"

// Text in code page 949 or UTF-8 never holds a NUL byte, and every program, library,
// font, image, sound, database and archive measured (bench/binary-accuracy) holds one
// within its first 70 bytes. Other control bytes are rare in text but not unheard of (a
// stray escape, a separator), so only more than a trace of them counts. The signatures
// catch files too short for either, and formats that may start with bytes text holds too.

namespace {

using namespace std::string_view_literals;

// A format's first bytes, and some bytes further on where the first are not enough.
struct Signature {
  std::string_view start;
  std::size_t laterOffset = 0;
  std::string_view later = {};
};

constexpr Signature kSignatures[] = {
    {"\x7F\x45LF"sv},          // programs and libraries (Linux)
    {"!<arch>\n"sv},           // static libraries
    {"\x89PNG\r\n\x1A\n"sv},   // PNG
    {"\xFF\xD8\xFF"sv},        // JPEG
    {"GIF87a"sv},              // GIF
    {"GIF89a"sv},              //
    {"RIFF"sv, 8, "WAVE"sv},   // WAV
    {"RIFF"sv, 8, "AVI "sv},   // AVI
    {"RIFF"sv, 8, "WEBP"sv},   // WebP
    {"OggS\0"sv},              // Ogg
    {"SQLite format 3\0"sv},   // SQLite
    {"PK\x03\x04"sv},          // zip
    {"PK\x05\x06"sv},          // an empty zip
    {"\x1F\x8B"sv},            // gzip
    {"\xFD\x37zXZ\0"sv},       // xz
    {"BZh"sv, 4, "1AY&SY"sv},  // bzip2
    {"\x28\xB5\x2F\xFD"sv},    // zstd
    {"7z\xBC\xAF\x27\x1C"sv},  // 7-Zip
    {"%PDF-"sv},               // PDF
    {"\xFF\xFE"sv},            // UTF-16, little-endian
    {"\xFE\xFF"sv},            // UTF-16, big-endian
};

// Whether pattern is at offset, as it is or converted: a binary file converted by
// mistake is still binary.
bool HasAt(const std::uint8_t* data, std::size_t size, std::size_t offset, std::string_view pattern,
           bool converted) {
  if (offset > size || size - offset < pattern.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(pattern[i]);
    if (data[offset + i] != (converted ? EnDecodeByte(byte) : byte)) return false;
  }
  return true;
}

bool StartsWithSignature(const std::uint8_t* data, std::size_t size) {
  for (const bool converted : {false, true}) {
    for (const Signature& signature : kSignatures) {
      if (HasAt(data, size, 0, signature.start, converted) &&
          (signature.later.empty() || HasAt(data, size, signature.laterOffset, signature.later, converted)))
        return true;
    }
  }
  return false;
}

// Tab, the line breaks (LF, VT, CR), form feed and the DOS end-of-file mark.
constexpr bool IsTextControl(std::uint8_t byte) { return (byte >= 0x09 && byte <= 0x0D) || byte == 0x1A; }

constexpr bool IsForeignControl(std::uint8_t byte) {
  return (byte < 0x20 && !IsTextControl(byte)) || byte == 0x7F;
}

// More than one in this many bytes is more than a trace. Text has up to 3 % of them
// (gettext's context separator 0x04 in message lists); compressed data, where a NUL may
// happen to be missing, about 10 % (27 of the 256 byte values).
constexpr std::size_t kForeignControlShare = 20;

}  // namespace

bool IsBinaryData(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  if (StartsWithSignature(data, size) || std::memchr(data, 0, size) != nullptr) return true;
  std::size_t foreign = 0;
  for (std::size_t i = 0; i < size; ++i) foreign += IsForeignControl(data[i]);
  return foreign * kForeignControlShare > size;
}
