#include "FormScanner.h"

#include <cctype>

#include "FormReader.h"
#include "Text.h"

namespace vcl {

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentPart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

int HexValue(char c) {
  const char d = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return IsDigit(d) ? d - '0' : d - 'a' + 10;
}

void FormScanner::Advance() {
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
  if (IsKeyword("end") || IsKeyword("object"))
    Fail(std::string("expected ") + what + ", found '" + (IsKeyword("end") ? "end" : "object") + "'");
  const std::size_t start = pos_;
  while (!AtEnd() && IsIdentPart(Peek())) Advance();
  return std::string(Since(start));
}

void FormScanner::Expect(char c, const char* context) {
  SkipBlanks();
  if (Peek() != c || AtEnd()) Fail(std::string("expected '") + c + "' " + context + ", found " + Describe());
  Advance();
}

bool FormScanner::IsKeyword(std::string_view word) const {
  if (pos_ + word.size() > text_.size()) return false;
  if (!SameText(text_.substr(pos_, word.size()), word)) return false;
  return pos_ + word.size() == text_.size() || !IsIdentPart(text_[pos_ + word.size()]);
}

void FormScanner::Return(const Mark& mark) {
  pos_ = mark.pos;
  line_ = mark.line;
  lineStart_ = mark.lineStart;
}

}  // namespace vcl
