// Text helpers shared by the model and the platform part: UTF-8 <-> UTF-16 and the
// ASCII-case-insensitive name comparison the form description uses.
#pragma once

#include <string>
#include <string_view>

namespace vcl {

// Throws Exception on malformed UTF-8 (or an unpaired surrogate for the other direction).
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// Like the above, but replaces what cannot be converted by U+FFFD instead of throwing.
std::u16string Utf8ToUtf16Lenient(std::string_view text);
std::string Utf16ToUtf8Lenient(std::u16string_view text);

bool SameText(std::string_view a, std::string_view b);
bool TextLess(std::string_view a, std::string_view b);

}  // namespace vcl
