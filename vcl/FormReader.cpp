#include "FormReader.h"

#include <cctype>
#include <cstdlib>
#include <limits>

#include "Text.h"

namespace vcl {

FormSyntaxError::FormSyntaxError(int line, int column, const std::string& what)
    : Exception("form description, line " + std::to_string(line) + ", column " +
                std::to_string(column) + ": " + what),
      line_(line),
      column_(column) {}

const char* KindName(FormValue::Kind kind) {
  switch (kind) {
    case FormValue::Kind::Integer: return "an integer";
    case FormValue::Kind::Float: return "a number";
    case FormValue::Kind::String: return "a string";
    case FormValue::Kind::Identifier: return "a name";
    case FormValue::Kind::Set: return "a set";
    case FormValue::Kind::List: return "a list";
  }
  return "a value";
}

namespace {

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentPart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  FormObject ReadRoot() {
    SkipBlanks();
    FormObject root = ReadObject(1);
    SkipBlanks();
    if (!AtEnd()) Fail("unexpected text after the final 'end'");
    return root;
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek(std::size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }
  void Advance() {
    if (text_[pos_] == '\n') {
      ++line_;
      lineStart_ = pos_ + 1;
    }
    ++pos_;
  }
  int Column() const { return static_cast<int>(pos_ - lineStart_) + 1; }

  [[noreturn]] void Fail(const std::string& what) const { throw FormSyntaxError(line_, Column(), what); }

  std::string Describe() const {
    if (AtEnd()) return "the end of the text";
    const char c = Peek();
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
      return "character code " + std::to_string(static_cast<unsigned char>(c));
    return std::string("'") + c + "'";
  }

  // Blanks, line ends and comments: // to the end of the line and (* *). Braces are not
  // comments here: they open binary data, which is refused with a clear message.
  void SkipBlanks() {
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

  std::string ReadIdentifier(const char* what) {
    if (AtEnd() || !IsIdentStart(Peek())) Fail(std::string("expected ") + what + ", found " + Describe());
    if (IsKeyword("end") || IsKeyword("object"))
      Fail(std::string("expected ") + what + ", found '" + (IsKeyword("end") ? "end" : "object") + "'");
    const std::size_t start = pos_;
    while (!AtEnd() && IsIdentPart(Peek())) Advance();
    return std::string(text_.substr(start, pos_ - start));
  }

  void Expect(char c, const char* context) {
    SkipBlanks();
    if (Peek() != c || AtEnd())
      Fail(std::string("expected '") + c + "' " + context + ", found " + Describe());
    Advance();
  }

  bool IsKeyword(std::string_view word) const {
    if (pos_ + word.size() > text_.size()) return false;
    if (!SameText(text_.substr(pos_, word.size()), word)) return false;
    return pos_ + word.size() == text_.size() || !IsIdentPart(text_[pos_ + word.size()]);
  }

  FormObject ReadObject(int depth) {
    if (depth > kMaxFormDepth) Fail("objects nested deeper than " + std::to_string(kMaxFormDepth));
    FormObject object;
    object.line = line_;
    if (IsKeyword("inherited") || IsKeyword("inline"))
      Fail("only 'object' is supported, not 'inherited' or 'inline'");
    if (!IsKeyword("object")) Fail("expected 'object', found " + Describe());
    pos_ += 6;
    SkipBlanks();
    std::string first = ReadIdentifier("a component name");
    SkipBlanks();
    if (Peek() == ':' && !AtEnd()) {
      Advance();
      SkipBlanks();
      object.name = std::move(first);
      object.className = ReadIdentifier("a class name after ':'");
    } else {
      object.className = std::move(first);
    }
    SkipBlanks();
    if (Peek() == '[' && !AtEnd()) Fail("object indexes '[n]' are not supported");
    for (;;) {
      SkipBlanks();
      if (AtEnd()) Fail("'end' missing for object " + (object.name.empty() ? object.className : object.name));
      if (IsKeyword("end")) {
        pos_ += 3;
        return object;
      }
      if (IsKeyword("object") || IsKeyword("inherited") || IsKeyword("inline")) {
        object.children.push_back(ReadObject(depth + 1));
      } else {
        object.properties.push_back(ReadProperty(depth));
      }
    }
  }

  FormProperty ReadProperty(int depth) {
    FormProperty property;
    property.line = line_;
    property.name = ReadIdentifier("a property name, 'object' or 'end'");
    while (Peek() == '.' && !AtEnd()) {
      Advance();
      property.name += '.';
      property.name += ReadIdentifier("a property name after '.'");
    }
    Expect('=', ("after " + property.name).c_str());
    SkipBlanks();
    property.value = ReadValue(depth);
    return property;
  }

  FormValue ReadValue(int depth) {
    FormValue value;
    value.line = line_;
    const char c = Peek();
    if (AtEnd()) Fail("expected a value, found the end of the text");
    if (IsKeyword("end") || IsKeyword("object")) Fail("expected a value, found a keyword");
    if (c == '\'' || c == '#') {
      value.kind = FormValue::Kind::String;
      value.text = ReadString();
    } else if (IsDigit(c) || c == '-' || c == '+' || c == '$') {
      ReadNumber(value);
    } else if (IsIdentStart(c)) {
      value.kind = FormValue::Kind::Identifier;
      value.text = ReadIdentifier("a name");
      while (Peek() == '.' && !AtEnd()) {
        Advance();
        value.text += '.';
        value.text += ReadIdentifier("a name after '.'");
      }
    } else if (c == '[') {
      value.kind = FormValue::Kind::Set;
      Advance();
      SkipBlanks();
      if (Peek() == ']' && !AtEnd()) {
        Advance();
        return value;
      }
      for (;;) {
        SkipBlanks();
        value.names.push_back(ReadIdentifier("a set element"));
        SkipBlanks();
        if (Peek() == ',' && !AtEnd()) {
          Advance();
          continue;
        }
        Expect(']', "to close the set");
        return value;
      }
    } else if (c == '(') {
      if (depth >= kMaxFormDepth) Fail("lists nested deeper than " + std::to_string(kMaxFormDepth));
      value.kind = FormValue::Kind::List;
      Advance();
      for (;;) {
        SkipBlanks();
        if (AtEnd()) Fail("')' missing to close the list");
        if (Peek() == ')') {
          Advance();
          return value;
        }
        value.items.push_back(ReadValue(depth + 1));
      }
    } else if (c == '{') {
      Fail("binary data '{...}' is not supported");
    } else if (c == '<') {
      Fail("collections '<...>' are not supported");
    } else {
      Fail("expected a value, found " + Describe());
    }
    return value;
  }

  void ReadNumber(FormValue& value) {
    bool negative = false;
    if (Peek() == '-' || Peek() == '+') {
      negative = Peek() == '-';
      Advance();
    }
    const std::size_t start = pos_;
    std::int64_t magnitude = 0;
    const auto limit = std::numeric_limits<std::int64_t>::max();
    if (Peek() == '$' && !AtEnd()) {
      Advance();
      if (!IsHex(Peek()) || AtEnd()) Fail("expected hexadecimal digits after '$'");
      while (!AtEnd() && IsHex(Peek())) {
        const char d = static_cast<char>(std::tolower(static_cast<unsigned char>(Peek())));
        const int digit = IsDigit(d) ? d - '0' : d - 'a' + 10;
        if (magnitude > (limit - digit) / 16) Fail("number too large");
        magnitude = magnitude * 16 + digit;
        Advance();
      }
    } else {
      if (!IsDigit(Peek()) || AtEnd()) Fail("expected digits, found " + Describe());
      while (!AtEnd() && IsDigit(Peek())) Advance();
      if (Peek() == '.' && IsDigit(Peek(1))) {
        Advance();
        while (!AtEnd() && IsDigit(Peek())) Advance();
        value.kind = FormValue::Kind::Float;
        const std::string digits(text_.substr(start, pos_ - start));
        value.number = std::strtod(digits.c_str(), nullptr) * (negative ? -1 : 1);
        return;
      }
      for (std::size_t i = start; i < pos_; ++i) {
        const int digit = text_[i] - '0';
        if (magnitude > (limit - digit) / 10) Fail("number too large");
        magnitude = magnitude * 10 + digit;
      }
    }
    if (IsIdentPart(Peek()) && !AtEnd()) Fail("unexpected " + Describe() + " after a number");
    value.kind = FormValue::Kind::Integer;
    value.integer = negative ? -magnitude : magnitude;
  }

  // A string is one or more runs of quoted pieces and #codes written without blanks
  // between them; runs may be joined with '+'.
  std::string ReadString() {
    std::u16string units;
    for (;;) {
      ReadStringRun(units);
      const std::size_t save = pos_;
      const int saveLine = line_;
      const std::size_t saveStart = lineStart_;
      SkipBlanks();
      if (Peek() == '+' && !AtEnd()) {
        Advance();
        SkipBlanks();
        if (Peek() != '\'' && Peek() != '#') Fail("expected a string after '+', found " + Describe());
        continue;
      }
      pos_ = save;
      line_ = saveLine;
      lineStart_ = saveStart;
      break;
    }
    try {
      return Utf16ToUtf8(units);
    } catch (const Exception&) {
      Fail("the #codes of a string leave an unpaired surrogate");
    }
  }

  void ReadStringRun(std::u16string& units) {
    while (!AtEnd() && (Peek() == '\'' || Peek() == '#')) {
      if (Peek() == '\'') {
        Advance();
        std::string piece;
        for (;;) {
          if (AtEnd() || Peek() == '\n' || Peek() == '\r') Fail("string not closed on its line");
          if (Peek() == '\'') {
            if (Peek(1) == '\'') {
              piece += '\'';
              Advance();
              Advance();
              continue;
            }
            Advance();
            break;
          }
          piece += Peek();
          Advance();
        }
        try {
          units += Utf8ToUtf16(piece);
        } catch (const Exception&) {
          Fail("a quoted string is not valid UTF-8");
        }
      } else {
        Advance();
        std::int64_t code = 0;
        if (Peek() == '$' && !AtEnd()) {
          Advance();
          if (AtEnd() || !IsHex(Peek())) Fail("expected hexadecimal digits after '#$'");
          while (!AtEnd() && IsHex(Peek())) {
            const char d = static_cast<char>(std::tolower(static_cast<unsigned char>(Peek())));
            code = code * 16 + (IsDigit(d) ? d - '0' : d - 'a' + 10);
            if (code > 0xFFFF) Fail("character code above 65535");
            Advance();
          }
        } else {
          if (AtEnd() || !IsDigit(Peek())) Fail("expected digits after '#'");
          while (!AtEnd() && IsDigit(Peek())) {
            code = code * 10 + (Peek() - '0');
            if (code > 0xFFFF) Fail("character code above 65535");
            Advance();
          }
        }
        units += static_cast<char16_t>(code);
      }
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
  std::size_t lineStart_ = 0;
};

}  // namespace

FormObject ReadForm(std::string_view text) {
  // A UTF-8 byte order mark is allowed in front.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return Parser(text).ReadRoot();
}

}  // namespace vcl
