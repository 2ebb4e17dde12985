// The form reader's cursor over the text: position, line and column, blanks and comments,
// names, keywords, numbers and strings, and syntax errors that say where they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vcl {

struct FormValue;

bool IsIdentStart(char c);
bool IsIdentPart(char c);
bool IsDigit(char c);
bool IsHex(char c);
int HexValue(char c);

class FormScanner {
 public:
  explicit FormScanner(std::string_view text) : text_(text) {}

 protected:
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek(std::size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
  // The next character is c (and the text has not ended).
  bool At(char c) const { return !AtEnd() && Peek() == c; }
  void Advance();
  void Skip(std::size_t count) { pos_ += count; }  // within one line
  int Column() const { return static_cast<int>(pos_ - lineStart_) + 1; }

  [[noreturn]] void Fail(const std::string& what) const;
  // The next character as an error message shows it.
  std::string Describe() const;

  // Blanks, line ends and comments: // to the end of the line and (* *). Braces are not
  // comments here: they open binary data, which is refused with a clear message.
  void SkipBlanks();
  std::string ReadIdentifier(const char* what);
  void Expect(char c, const char* context);
  // The word is next, as a whole word, ignoring ASCII case.
  bool IsKeyword(std::string_view word) const;
  // An integer (decimal, or hexadecimal after '$') or a number with a fraction.
  void ReadNumber(FormValue& value);
  // Quoted pieces ('it''s', UTF-8) and #codes (UTF-16 code units), joined with '+'.
  std::string ReadString();

  // Where the scanner is, to come back to it.
  struct Mark {
    std::size_t pos;
    int line;
    std::size_t lineStart;
  };
  Mark Here() const { return {pos_, line_, lineStart_}; }
  void Return(const Mark& mark);

  std::string_view Since(std::size_t start) const { return text_.substr(start, pos_ - start); }
  std::size_t Position() const { return pos_; }
  int Line() const { return line_; }

 private:
  std::int64_t ReadHexMagnitude();
  std::int64_t DecimalMagnitude(std::size_t start) const;
  void ReadFraction(FormValue& value, std::size_t start, bool negative);
  void FinishInteger(FormValue& value, std::int64_t magnitude, bool negative) const;
  void ReadStringRun(std::u16string& units);
  void ReadQuoted(std::u16string& units);
  void ReadCharCode(std::u16string& units);

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
  std::size_t lineStart_ = 0;
};

}  // namespace vcl
