/*
 * Checks the UTF-8/UTF-16 conversions and the ASCII-only name comparisons. The strict conversions
 * throw Exception on each malformed input and the Lenient ones put U+FFFD in its place.
 * Well-formed text, including an embedded NUL, must survive both directions unchanged.
 */
#include "Text.h"

#include <gtest/gtest.h>

#include "SysUtils.h"

namespace {

using namespace vcl;

TEST(Text, Utf8AndUtf16RoundTrip) {
  const std::pair<std::string, std::u16string> cases[] = {
      {"", u""},
      {"plain", u"plain"},
      {"caf\xC3\xA9", u"caf\u00E9"},
      {"\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4", u"\uD55C\uAD6D\uC5B4"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const auto& [utf8, utf16] : cases) {
    // Both directions are checked per pair, so each conversion must exactly undo the other. The
    // NUL case needs explicit lengths to construct.
    EXPECT_EQ(Utf8ToUtf16(utf8), utf16);
    EXPECT_EQ(Utf16ToUtf8(utf16), utf8);
  }
}

TEST(Text, MalformedInputThrowsOrIsReplaced) {
  const std::string bad[] = {"\xFF", "\xC3", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\x80z"};
  for (const std::string& text : bad) {
    EXPECT_THROW(Utf8ToUtf16(text), Exception) << text;
    // Instead of throwing, the lenient form puts U+FFFD where the bad bytes were.
    EXPECT_NE(Utf8ToUtf16Lenient(text).find(u'\uFFFD'), std::u16string::npos) << text;
  }
  EXPECT_THROW(Utf16ToUtf8(u"\xD800"), Exception);
  EXPECT_THROW(Utf16ToUtf8(u"\xDC00x"), Exception);
  // The unpaired surrogate becomes U+FFFD in UTF-8, and the 'a' before it is kept.
  EXPECT_EQ(Utf16ToUtf8Lenient(u"a\xD800"), "a\xEF\xBF\xBD");
}

TEST(Text, NamesCompareIgnoringAsciiCaseOnly) {
  // Only ASCII letters are folded, so different lengths never match and non-ASCII letters that
  // differ in case compare unequal.
  EXPECT_TRUE(SameText("Button1Click", "BUTTON1CLICK"));
  EXPECT_FALSE(SameText("Button1", "Button2"));
  EXPECT_FALSE(SameText("ab", "abc"));
  EXPECT_FALSE(SameText("\xC3\xA9", "\xC3\x89"));  // é and É: not ASCII
  // TextLess orders with the same folding, and a shorter prefix sorts first: "ab" comes before
  // "ABC".
  EXPECT_TRUE(TextLess("apple", "Banana"));
  EXPECT_FALSE(TextLess("BANANA", "apple"));
  EXPECT_TRUE(TextLess("ab", "ABC"));
}

}  // namespace
