/*
 * Turns form description text into a FormObject tree by recursive descent. ReadForm strips a byte
 * order mark and gives the text to a Parser, which reads one root object and refuses any text
 * after it. Each object reads its header, then reads nested objects and properties in any order
 * until 'end'. Each value is chosen by its first character: string, number, name, set or list.
 * Nesting of objects and lists is bounded by kMaxFormDepth, and every failure becomes a
 * FormSyntaxError with line and column.
 */
#include "FormReader.h"

#include "FormScanner.h"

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
  // Reached only by a Kind value outside the enumerators, which the switch alone would leave
  // without a result.
  return "a value";
}

namespace {

// Objects, properties and values; one function per kind of value (numbers and strings
// are the scanner's).
class Parser : public FormScanner {
 public:
  using FormScanner::FormScanner;

  FormObject ReadRoot() {
    SkipBlanks();
    // The root is depth 1, so with kMaxFormDepth at 32 children may nest 31 levels below it.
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
};

FormObject Parser::ReadObject(int depth) {
  if (depth > kMaxFormDepth) Fail("objects nested deeper than " + std::to_string(kMaxFormDepth));
  FormObject object;
  // Taken before the header, so it is the line of the 'object' keyword.
  object.line = Line();
  ReadObjectHeader(object);
  for (;;) {
    SkipBlanks();
    if (AtEnd()) Fail("'end' missing for object " + (object.name.empty() ? object.className : object.name));
    // IsKeyword ignores case and needs a whole word, so 'End' closes the object but 'Ending' is
    // read as a property name.
    if (IsKeyword("end")) {
      Skip(3);
      return object;
    }
    // 'inherited' and 'inline' go to ReadObject so its header check refuses them with its own
    // message, not as an odd property.
    if (IsKeyword("object") || IsKeyword("inherited") || IsKeyword("inline")) {
      object.children.push_back(ReadObject(depth + 1));
    } else {
      object.properties.push_back(ReadProperty(depth));
    }
  }
}

// object Name: TClass  or  object TClass
void Parser::ReadObjectHeader(FormObject& object) {
  if (IsKeyword("inherited") || IsKeyword("inline"))
    Fail("only 'object' is supported, not 'inherited' or 'inline'");
  if (!IsKeyword("object")) Fail("expected 'object', found " + Describe());
  Skip(6);
  SkipBlanks();
  std::string first = ReadIdentifier("a component name");
  SkipBlanks();
  // With a ':' the first identifier is the name; in 'object TClass' it is the class and the name
  // stays empty.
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
  // At looks at the very next character, so a dotted name such as Font.Height takes no blanks
  // around its dots.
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
  // Gives a clearer message for a forgotten value, as in 'Caption =' followed by 'end', than
  // ReadIdentifier would.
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
  // Elements are plain identifiers; a comma before ']' fails, since ReadIdentifier then meets ']'.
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
  // Uses >= because items are read at depth + 1: a list at depth 31 holds values at 32, and a list
  // at 32 is refused.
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
    // Items need no separators between them, e.g. (1 2 'a').
    value.items.push_back(ReadValue(depth + 1));
  }
}

}  // namespace

FormObject ReadForm(std::string_view text) {
  // A UTF-8 byte order mark is allowed in front.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return Parser(text).ReadRoot();
}

}  // namespace vcl
