#include "FormReader.h"

#include <cstdlib>
#include <limits>

#include "FormScanner.h"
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

constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();

// Objects and properties, and one function per kind of value.
class Parser : public FormScanner {
 public:
  using FormScanner::FormScanner;

  FormObject ReadRoot() {
    SkipBlanks();
    FormObject root = ReadObject(1);
    SkipBlanks();
    if (!AtEnd()) Fail("unexpected text after the final 'end'");
    return root;
  }

 private:
  FormObject ReadObject(int depth);
  void ReadObjectHeader(FormObject& object);
  FormProperty ReadProperty(int depth);
  FormValue ReadValue(int depth);
  void ReadName(FormValue& value);
  void ReadSet(FormValue& value);
  void ReadList(FormValue& value, int depth);
  void ReadNumber(FormValue& value);
  std::int64_t ReadHexMagnitude();
  std::int64_t DecimalMagnitude(std::size_t start) const;
  void ReadFraction(FormValue& value, std::size_t start, bool negative);
  void FinishInteger(FormValue& value, std::int64_t magnitude, bool negative) const;
  std::string ReadString();
  void ReadStringRun(std::u16string& units);
  void ReadQuoted(std::u16string& units);
  void ReadCharCode(std::u16string& units);
};

FormObject Parser::ReadObject(int depth) {
  if (depth > kMaxFormDepth) Fail("objects nested deeper than " + std::to_string(kMaxFormDepth));
  FormObject object;
  object.line = Line();
  ReadObjectHeader(object);
  for (;;) {
    SkipBlanks();
    if (AtEnd()) Fail("'end' missing for object " + (object.name.empty() ? object.className : object.name));
    if (IsKeyword("end")) {
      Skip(3);
      return object;
    }
    if (IsKeyword("object") || IsKeyword("inherited") || IsKeyword("inline")) {
      object.children.push_back(ReadObject(depth + 1));
    } else {
      object.properties.push_back(ReadProperty(depth));
    }
  }
}

// object Name: TClass  or  object TClass
void Parser::ReadObjectHeader(FormObject& object) {
  if (IsKeyword("inherited") || IsKeyword("inline")) Fail("only 'object' is supported, not 'inherited' or 'inline'");
  if (!IsKeyword("object")) Fail("expected 'object', found " + Describe());
  Skip(6);
  SkipBlanks();
  std::string first = ReadIdentifier("a component name");
  SkipBlanks();
  if (At(':')) {
    Advance();
    SkipBlanks();
    object.name = std::move(first);
    object.className = ReadIdentifier("a class name after ':'");
  } else {
    object.className = std::move(first);
  }
  SkipBlanks();
  if (At('[')) Fail("object indexes '[n]' are not supported");
}

FormProperty Parser::ReadProperty(int depth) {
  FormProperty property;
  property.line = Line();
  property.name = ReadIdentifier("a property name, 'object' or 'end'");
  while (At('.')) {
    Advance();
    property.name += '.';
    property.name += ReadIdentifier("a property name after '.'");
  }
  Expect('=', ("after " + property.name).c_str());
  SkipBlanks();
  property.value = ReadValue(depth);
  return property;
}

FormValue Parser::ReadValue(int depth) {
  FormValue value;
  value.line = Line();
  const char c = Peek();
  if (AtEnd()) Fail("expected a value, found the end of the text");
  if (IsKeyword("end") || IsKeyword("object")) Fail("expected a value, found a keyword");
  if (c == '\'' || c == '#') {
    value.kind = FormValue::Kind::String;
    value.text = ReadString();
  } else if (IsDigit(c) || c == '-' || c == '+' || c == '$') {
    ReadNumber(value);
  } else if (IsIdentStart(c)) {
    ReadName(value);
  } else if (c == '[') {
    ReadSet(value);
  } else if (c == '(') {
    ReadList(value, depth);
  } else if (c == '{') {
    Fail("binary data '{...}' is not supported");
  } else if (c == '<') {
    Fail("collections '<...>' are not supported");
  } else {
    Fail("expected a value, found " + Describe());
  }
  return value;
}

// A name, perhaps dotted: clBtnFace, Button1Click, Some.Unit.Name.
void Parser::ReadName(FormValue& value) {
  value.kind = FormValue::Kind::Identifier;
  value.text = ReadIdentifier("a name");
  while (At('.')) {
    Advance();
    value.text += '.';
    value.text += ReadIdentifier("a name after '.'");
  }
}

// [a, b, c] or []
void Parser::ReadSet(FormValue& value) {
  value.kind = FormValue::Kind::Set;
  Advance();
  SkipBlanks();
  if (At(']')) {
    Advance();
    return;
  }
  for (;;) {
    SkipBlanks();
    value.names.push_back(ReadIdentifier("a set element"));
    SkipBlanks();
    if (!At(',')) break;
    Advance();
  }
  Expect(']', "to close the set");
}

// ( value value ... )
void Parser::ReadList(FormValue& value, int depth) {
  if (depth >= kMaxFormDepth) Fail("lists nested deeper than " + std::to_string(kMaxFormDepth));
  value.kind = FormValue::Kind::List;
  Advance();
  for (;;) {
    SkipBlanks();
    if (AtEnd()) Fail("')' missing to close the list");
    if (Peek() == ')') {
      Advance();
      return;
    }
    value.items.push_back(ReadValue(depth + 1));
  }
}

// An integer (decimal, or hexadecimal after '$') or a number with a fraction, with an
// optional sign.
void Parser::ReadNumber(FormValue& value) {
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
  if (Peek() == '.' && IsDigit(Peek(1))) {
    ReadFraction(value, start, negative);
    return;
  }
  FinishInteger(value, DecimalMagnitude(start), negative);
}

std::int64_t Parser::ReadHexMagnitude() {
  Advance();
  if (!IsHex(Peek()) || AtEnd()) Fail("expected hexadecimal digits after '$'");
  std::int64_t magnitude = 0;
  while (!AtEnd() && IsHex(Peek())) {
    const int digit = HexValue(Peek());
    if (magnitude > (kLargest - digit) / 16) Fail("number too large");
    magnitude = magnitude * 16 + digit;
    Advance();
  }
  return magnitude;
}

// The decimal digits read since start.
std::int64_t Parser::DecimalMagnitude(std::size_t start) const {
  std::int64_t magnitude = 0;
  for (const char c : Since(start)) {
    const int digit = c - '0';
    if (magnitude > (kLargest - digit) / 10) Fail("number too large");
    magnitude = magnitude * 10 + digit;
  }
  return magnitude;
}

// The digits since start, a '.', and the fraction's digits.
void Parser::ReadFraction(FormValue& value, std::size_t start, bool negative) {
  Advance();
  while (!AtEnd() && IsDigit(Peek())) Advance();
  value.kind = FormValue::Kind::Float;
  const std::string digits(Since(start));
  value.number = std::strtod(digits.c_str(), nullptr) * (negative ? -1 : 1);
}

void Parser::FinishInteger(FormValue& value, std::int64_t magnitude, bool negative) const {
  if (IsIdentPart(Peek()) && !AtEnd()) Fail("unexpected " + Describe() + " after a number");
  value.kind = FormValue::Kind::Integer;
  value.integer = negative ? -magnitude : magnitude;
}

// A string is one or more runs of quoted pieces and #codes written without blanks
// between them; runs may be joined with '+'.
std::string Parser::ReadString() {
  std::u16string units;
  for (;;) {
    ReadStringRun(units);
    const Mark mark = Here();
    SkipBlanks();
    if (!At('+')) {
      Return(mark);
      break;
    }
    Advance();
    SkipBlanks();
    if (Peek() != '\'' && Peek() != '#') Fail("expected a string after '+', found " + Describe());
  }
  try {
    return Utf16ToUtf8(units);
  } catch (const Exception&) {
    Fail("the #codes of a string leave an unpaired surrogate");
  }
}

void Parser::ReadStringRun(std::u16string& units) {
  while (!AtEnd() && (Peek() == '\'' || Peek() == '#')) {
    if (Peek() == '\'')
      ReadQuoted(units);
    else
      ReadCharCode(units);
  }
}

// 'text', where '' stands for one quote; the text is UTF-8 and ends on its line.
void Parser::ReadQuoted(std::u16string& units) {
  Advance();
  std::string piece;
  for (;;) {
    if (AtEnd() || Peek() == '\n' || Peek() == '\r') Fail("string not closed on its line");
    if (Peek() == '\'' && Peek(1) != '\'') break;
    if (Peek() == '\'') Advance();  // the first of two quotes
    piece += Peek();
    Advance();
  }
  Advance();
  try {
    units += Utf8ToUtf16(piece);
  } catch (const Exception&) {
    Fail("a quoted string is not valid UTF-8");
  }
}

// #nnnn or #$hhhh: one UTF-16 code unit.
void Parser::ReadCharCode(std::u16string& units) {
  Advance();
  const bool hex = At('$');
  if (hex) Advance();
  if (AtEnd() || !(hex ? IsHex(Peek()) : IsDigit(Peek())))
    Fail(hex ? "expected hexadecimal digits after '#$'" : "expected digits after '#'");
  std::int64_t code = 0;
  while (!AtEnd() && (hex ? IsHex(Peek()) : IsDigit(Peek()))) {
    code = code * (hex ? 16 : 10) + HexValue(Peek());
    if (code > 0xFFFF) Fail("character code above 65535");
    Advance();
  }
  units += static_cast<char16_t>(code);
}

}  // namespace

FormObject ReadForm(std::string_view text) {
  // A UTF-8 byte order mark is allowed in front.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return Parser(text).ReadRoot();
}

}  // namespace vcl
