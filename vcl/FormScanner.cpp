/*
 * Provides the cursor the form parser builds on: a position in a string_view, with the current
 * line and the offset where that line starts, so every error can give its line and column. Only
 * Advance counts newlines; Skip moves within one line, and Return restores a saved Mark.
 * ReadString uses a Mark to look past blanks for '+' and then step back. Integers are built as
 * 64-bit magnitudes, with overflow checked before each digit. Strings are gathered as UTF-16 units
 * from UTF-8 quoted pieces and #codes, then turned back into UTF-8.
 */
#include "FormScanner.h"

#include <cctype>
#include <cstdlib>
#include <limits>

#include "FormReader.h"
#include "Text.h"

namespace vcl {

namespace {
constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
}  // namespace

// The cast to unsigned char keeps bytes above 127, which are negative as char, within what the
// <cctype> functions accept.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentPart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Serves decimal and hex digits alike, once the caller has checked them: 'C' lowers to 'c' and
// gives 12, and '7' gives 7.
int HexValue(char c) {
  const char d = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return IsDigit(d) ? d - '0' : d - 'a' + 10;
}

void FormScanner::Advance() {
  // Reads text_[pos_] unchecked, so it must not be called at the end. After a '\n' at offset 9,
  // lineStart_ becomes 10, and offset 12 is then column 3.
  if (text_[pos_] == '\n') {
    ++line_;
    lineStart_ = pos_ + 1;
  }
  ++pos_;
}

void FormScanner::Fail(const std::string& what) const { throw FormSyntaxError(line_, Column(), what); }

std::string FormScanner::Describe() const {
  if (AtEnd()) return "the end of the text";
  const char c = Peek();
  // Control and non-ASCII bytes are shown by number so the message stays printable, e.g. a tab
  // gives "character code 9".
  if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
    return "character code " + std::to_string(static_cast<unsigned char>(c));
  return std::string("'") + c + "'";
}

void FormScanner::SkipBlanks() {
  while (!AtEnd()) {
    const char c = Peek();
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
      Advance();
    } else if (c == '/' && Peek(1) == '/') {
      while (!AtEnd() && Peek() != '\n') Advance();
    } else if (c == '(' && Peek(1) == '*') {
      // Saved because line_ has moved to the last line by the time the text runs out; the error
      // points at the comment's first line.
      const int line = line_;
      Advance();
      Advance();
      while (!AtEnd() && !(Peek() == '*' && Peek(1) == ')')) Advance();
      if (AtEnd()) throw FormSyntaxError(line, 1, "comment '(*' is not closed");
      Advance();
      Advance();
    } else {
      break;
    }
  }
}

std::string FormScanner::ReadIdentifier(const char* what) {
  if (AtEnd() || !IsIdentStart(Peek())) Fail(std::string("expected ") + what + ", found " + Describe());
  // Only 'end' and 'object' are refused here, so a missing name or value is reported at the
  // keyword.
  if (IsKeyword("end") || IsKeyword("object"))
    Fail(std::string("expected ") + what + ", found '" + (IsKeyword("end") ? "end" : "object") + "'");
  const std::size_t start = pos_;
  while (!AtEnd() && IsIdentPart(Peek())) Advance();
  return std::string(Since(start));
}

void FormScanner::Expect(char c, const char* context) {
  SkipBlanks();
  // context finishes the message, e.g. "expected '=' after Font.Height, found ...".
  if (Peek() != c || AtEnd()) Fail(std::string("expected '") + c + "' " + context + ", found " + Describe());
  Advance();
}

bool FormScanner::IsKeyword(std::string_view word) const {
  if (pos_ + word.size() > text_.size()) return false;
  if (!SameText(text_.substr(pos_, word.size()), word)) return false;
  // The word must be followed by the end or a non-identifier character, so 'END' matches but
  // 'endX' does not.
  return pos_ + word.size() == text_.size() || !IsIdentPart(text_[pos_ + word.size()]);
}

// Line and line start are restored with the position, so a later error still gets the right
// column.
void FormScanner::Return(const Mark& mark) {
  pos_ = mark.pos;
  line_ = mark.line;
  lineStart_ = mark.lineStart;
}

// An integer (decimal, or hexadecimal after '$') or a number with a fraction, with an
// optional sign.
void FormScanner::ReadNumber(FormValue& value) {
  // The sign is read apart from the digits; the magnitude stays positive until FinishInteger
  // negates it.
  bool negative = false;
  if (Peek() == '-' || Peek() == '+') {
    negative = Peek() == '-';
    Advance();
  }
  if (At('$')) {
    FinishInteger(value, ReadHexMagnitude(), negative);
    return;
  }
  const std::size_t start = Position();
  if (!IsDigit(Peek()) || AtEnd()) Fail("expected digits, found " + Describe());
  while (!AtEnd() && IsDigit(Peek())) Advance();
  // A '.' starts a fraction only when a digit follows, so 1.5 is a Float, while in 1.x the number
  // ends before the '.'.
  if (Peek() == '.' && IsDigit(Peek(1))) {
    ReadFraction(value, start, negative);
    return;
  }
  FinishInteger(value, DecimalMagnitude(start), negative);
}

std::int64_t FormScanner::ReadHexMagnitude() {
  Advance();
  if (!IsHex(Peek()) || AtEnd()) Fail("expected hexadecimal digits after '$'");
  std::int64_t magnitude = 0;
  while (!AtEnd() && IsHex(Peek())) {
    const int digit = HexValue(Peek());
    // magnitude*16+digit stays within the int64 maximum exactly when magnitude <= (max-digit)/16
    // in integer division, so the test comes before the multiply.
    if (magnitude > (kLargest - digit) / 16) Fail("number too large");
    magnitude = magnitude * 16 + digit;
    Advance();
  }
  return magnitude;
}

// The decimal digits read since start.
std::int64_t FormScanner::DecimalMagnitude(std::size_t start) const {
  std::int64_t magnitude = 0;
  for (const char c : Since(start)) {
    const int digit = c - '0';
    // The same bound in base 10, so 99999999999999999999 fails. Magnitudes stop at the maximum, so
    // the most negative int64 cannot be written.
    if (magnitude > (kLargest - digit) / 10) Fail("number too large");
    magnitude = magnitude * 10 + digit;
  }
  return magnitude;
}

// The digits since start, a '.', and the fraction's digits.
void FormScanner::ReadFraction(FormValue& value, std::size_t start, bool negative) {
  Advance();
  while (!AtEnd() && IsDigit(Peek())) Advance();
  value.kind = FormValue::Kind::Float;
  const std::string digits(Since(start));
  // strtod reads the digits with their fraction, e.g. "12.50" gives 12.5. The sign lies before
  // start, so it is applied afterwards. No exponent is read.
  value.number = std::strtod(digits.c_str(), nullptr) * (negative ? -1 : 1);
}

void FormScanner::FinishInteger(FormValue& value, std::int64_t magnitude, bool negative) const {
  // A number run straight into letters, such as 12px or $1G, is refused rather than split into two
  // tokens.
  if (IsIdentPart(Peek()) && !AtEnd()) Fail("unexpected " + Describe() + " after a number");
  value.kind = FormValue::Kind::Integer;
  value.integer = negative ? -magnitude : magnitude;
}

// A string is one or more runs of quoted pieces and #codes written without blanks
// between them; runs may be joined with '+'.
std::string FormScanner::ReadString() {
  std::u16string units;
  for (;;) {
    ReadStringRun(units);
    // If no '+' follows, the blanks and comments after the string are put back for the caller.
    const Mark mark = Here();
    SkipBlanks();
    if (!At('+')) {
      Return(mark);
      break;
    }
    Advance();
    SkipBlanks();
    // After '+' another string must begin; a number there fails.
    if (Peek() != '\'' && Peek() != '#') Fail("expected a string after '+', found " + Describe());
  }
  try {
    // All runs are converted at once, so a high and a low surrogate written as two #codes still
    // join into one character.
    return Utf16ToUtf8(units);
  } catch (const Exception&) {
    // Fail does not return, so no return value is missing here.
    Fail("the #codes of a string leave an unpaired surrogate");
  }
}

void FormScanner::ReadStringRun(std::u16string& units) {
  // Pieces and codes follow each other with nothing between them, e.g. 'a'#9'b'.
  while (!AtEnd() && (Peek() == '\'' || Peek() == '#')) {
    if (Peek() == '\'')
      ReadQuoted(units);
    else
      ReadCharCode(units);
  }
}

// 'text', where '' stands for one quote; the text is UTF-8 and ends on its line.
void FormScanner::ReadQuoted(std::u16string& units) {
  Advance();
  std::string piece;
  for (;;) {
    // A quoted piece cannot span lines; longer text is written as runs joined with '+'.
    if (AtEnd() || Peek() == '\n' || Peek() == '\r') Fail("string not closed on its line");
    // Two quotes in a row stand for one, so 'it''s' gives it's; a single quote closes the piece.
    if (Peek() == '\'' && Peek(1) != '\'') break;
    if (Peek() == '\'') Advance();  // the first of two quotes
    piece += Peek();
    Advance();
  }
  Advance();
  try {
    // Each quoted piece must be valid UTF-8 by itself.
    units += Utf8ToUtf16(piece);
  } catch (const Exception&) {
    Fail("a quoted string is not valid UTF-8");
  }
}

// #nnnn or #$hhhh: one UTF-16 code unit.
void FormScanner::ReadCharCode(std::u16string& units) {
  Advance();
  const bool hex = At('$');
  if (hex) Advance();
  if (AtEnd() || !(hex ? IsHex(Peek()) : IsDigit(Peek())))
    Fail(hex ? "expected hexadecimal digits after '#$'" : "expected digits after '#'");
  std::int64_t code = 0;
  while (!AtEnd() && (hex ? IsHex(Peek()) : IsDigit(Peek()))) {
    // HexValue also gives the plain value of a decimal digit.
    code = code * (hex ? 16 : 10) + HexValue(Peek());
    // Checked after each digit, so #65536 fails at its last digit, before the value grows further.
    if (code > 0xFFFF) Fail("character code above 65535");
    Advance();
  }
  // The cast loses nothing after the check. A lone surrogate is caught only later, when ReadString
  // converts the whole string.
  units += static_cast<char16_t>(code);
}

}  // namespace vcl
