/*
 * Converts text between UTF-8 and UTF-16 and compares names ignoring ASCII case. ToUtf16 reads one
 * code point at a time with DecodeUtf8 and writes it with AppendUtf16, and ToUtf8 joins surrogate
 * pairs before writing with AppendUtf8. A lenient flag decides whether bad input throws Exception
 * or becomes U+FFFD, and the four public wrappers fix that flag.
 */
#include "Text.h"

#include <cstdint>

#include "SysUtils.h"

namespace vcl {
namespace {

// Only A to Z are folded, so bytes of multibyte UTF-8 sequences compare unchanged.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Decodes one code point at text[i], advancing i; -1 when the sequence is malformed
// (truncated, overlong, a surrogate, beyond U+10FFFF), after skipping one byte.
std::int32_t DecodeUtf8(std::string_view text, std::size_t& i) {
  // The caller must ensure i < text.size().
  const auto lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80) return lead;
  int extra = 0;
  std::int32_t code = 0;
  std::int32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, code = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, code = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, code = lead & 0x07, minimum = 0x10000;
  } else {
    // Stray continuation bytes (0x80 to 0xBF) and 0xF8 to 0xFF cannot start a sequence.
    return -1;
  }
  for (int k = 0; k < extra; ++k) {
    if (i >= text.size()) return -1;
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return -1;
    code = (code << 6) | (next & 0x3F);
    ++i;
  }
  // The minimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return -1;
  return code;
}

void AppendUtf16(std::u16string& out, std::int32_t code) {
  if (code >= 0x10000) {
    code -= 0x10000;
    // For U+1F600: 0x1F600 - 0x10000 = 0xF600, whose high ten bits 0x3D give D83D and low ten bits
    // 0x200 give DE00.
    out += static_cast<char16_t>(0xD800 + (code >> 10));
    out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
  } else {
    out += static_cast<char16_t>(code);
  }
}

void AppendUtf8(std::string& out, std::int32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::u16string ToUtf16(std::string_view text, bool lenient) {
  std::u16string out;
  // A UTF-16 result never has more units than the input has bytes.
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::int32_t code = DecodeUtf8(text, i);
    if (code < 0 && !lenient) throw Exception("malformed UTF-8 text");
    AppendUtf16(out, code < 0 ? 0xFFFD : code);
  }
  return out;
}

std::string ToUtf8(std::u16string_view text, bool lenient) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::int32_t code = text[i];
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      if (!lenient) throw Exception("unpaired UTF-16 surrogate");
      code = 0xFFFD;
    }
    AppendUtf8(out, code);
  }
  return out;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) { return ToUtf16(text, false); }
std::string Utf16ToUtf8(std::u16string_view text) { return ToUtf8(text, false); }
std::u16string Utf8ToUtf16Lenient(std::string_view text) { return ToUtf16(text, true); }
std::string Utf16ToUtf8Lenient(std::u16string_view text) { return ToUtf8(text, true); }

bool SameText(std::string_view a, std::string_view b) {
  // Lengths are in bytes, so equal names must have equal byte counts.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

bool TextLess(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char x = AsciiLower(a[i]);
    const char y = AsciiLower(b[i]);
    // Compared as unsigned so bytes of 0x80 and up sort after ASCII.
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  // When one name is a prefix of the other, the shorter sorts first, so "ab" comes before "abc".
  return a.size() < b.size();
}

}  // namespace vcl
