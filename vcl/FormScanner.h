// The form reader's cursor over the text: position, line and column, blanks and comments,
// names and keywords, and syntax errors that say where they are.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vcl {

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
  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
  std::size_t lineStart_ = 0;
};

}  // namespace vcl
