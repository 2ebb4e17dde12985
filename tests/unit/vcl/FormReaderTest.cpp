/*
 * Checks ReadForm, which parses the text of a form description into a tree of FormObject values,
 * each with a name, a class name, its properties in written order and its child objects. The
 * ValueOf helper wraps one assignment in a minimal object, so each kind of value (string, integer,
 * float, identifier, set, list) can be tested alone. Malformed text must throw FormSyntaxError
 * carrying the line of the fault and a message that starts with "form description, line N".
 * Nesting deeper than kMaxFormDepth, through objects or through lists, must throw as well.
 */
#include "FormReader.h"

#include <gtest/gtest.h>

#include <string>

using vcl::FormObject;
using vcl::FormSyntaxError;
using vcl::FormValue;
using vcl::ReadForm;
using Kind = FormValue::Kind;

namespace {

// The value of the one property of a one-property form.
FormValue ValueOf(const std::string& assignment) {
  const FormObject form = ReadForm("object F: TF\n  " + assignment + "\nend\n");
  // EXPECT rather than ASSERT because ASSERT cannot be used in a function that returns a value;
  // the fallback below then returns a default FormValue, so a parse that yields no property fails
  // the check instead of indexing an empty vector.
  EXPECT_EQ(form.properties.size(), 1u);
  return form.properties.empty() ? FormValue{} : form.properties[0].value;
}

TEST(FormReader, ReadsObjectsPropertiesAndChildrenInOrder) {
  const FormObject form = ReadForm(R"(object Form1: TForm1
  Left = 192
  Font.Height = -11
  BorderIcons = [biSystemMenu]
  object Label1: TLabel
    Caption = 'only for personal purpose.'
  end
  object Button1: TButton
    OnClick = Button1Click
  end
end
)");
  EXPECT_EQ(form.name, "Form1");
  EXPECT_EQ(form.className, "TForm1");
  // ASSERT, so that the indexing below stays in range.
  ASSERT_EQ(form.properties.size(), 3u);
  EXPECT_EQ(form.properties[0].name, "Left");
  EXPECT_EQ(form.properties[0].value.integer, 192);
  // A dotted name is kept whole as one property name, not split into nested objects.
  EXPECT_EQ(form.properties[1].name, "Font.Height");
  EXPECT_EQ(form.properties[1].value.integer, -11);
  EXPECT_EQ(form.properties[1].line, 3);
  EXPECT_EQ(form.properties[2].value.kind, Kind::Set);
  EXPECT_EQ(form.properties[2].value.names, std::vector<std::string>{"biSystemMenu"});
  // Child objects are kept apart from properties, in the order they are written.
  ASSERT_EQ(form.children.size(), 2u);
  EXPECT_EQ(form.children[0].name, "Label1");
  EXPECT_EQ(form.children[0].properties[0].value.text, "only for personal purpose.");
  EXPECT_EQ(form.children[1].className, "TButton");
  // An unquoted handler name is an Identifier, not a String, and its text is kept as written.
  EXPECT_EQ(form.children[1].properties[0].value.kind, Kind::Identifier);
  EXPECT_EQ(form.children[1].properties[0].value.text, "Button1Click");
}

TEST(FormReader, NestsObjectsToAnyLegalDepth) {
  // Only whitespace separates tokens, so a one-line tree parses like an indented one: B holds C,
  // and D follows B as A's second child.
  const FormObject form = ReadForm(
      "object A: TA object B: TB object C: TC X = 1 end end object D: TD end end");
  ASSERT_EQ(form.children.size(), 2u);
  ASSERT_EQ(form.children[0].children.size(), 1u);
  EXPECT_EQ(form.children[0].children[0].name, "C");
  EXPECT_EQ(form.children[0].children[0].properties[0].value.integer, 1);
  EXPECT_EQ(form.children[1].name, "D");
}

TEST(FormReader, UnnamedObjectHasOnlyAClass) {
  // With no colon the single name is taken as the class, and the object name stays empty.
  const FormObject form = ReadForm("object TForm1 end");
  EXPECT_EQ(form.name, "");
  EXPECT_EQ(form.className, "TForm1");
}

struct StringCase {
  const char* written;
  std::string expected;  // UTF-8
};

TEST(FormReader, StringsJoinQuotedPiecesAndCodeUnits) {
  // Quoted pieces and #code units join with nothing between them, and a doubled quote inside
  // quotes gives one quote. #$ reads hexadecimal. Code units are UTF-16, so two # numbers forming
  // a surrogate pair give one four-byte UTF-8 character. #0 yields an embedded NUL, hence the
  // explicit length.
  const StringCase cases[] = {
      {"'plain'", "plain"},
      {"''", ""},
      {"'It''s'", "It's"},
      {"#65", "A"},
      {"#$41#$42", "AB"},
      {"'a'#13#10'b'", "a\r\nb"},
      {"#54620#44397#50612", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4"},  // 한국어
      {"'IME'#32'2000'", "IME 2000"},
      {"#55357#56832", "\xF0\x9F\x98\x80"},                // a surrogate pair, U+1F600
      {"'caf\xC3\xA9'", "caf\xC3\xA9"},                    // UTF-8 inside quotes
      {"'first' +\n    'second'", "firstsecond"},          // '+' joins across lines
      {"#0'x'", std::string("\0x", 2)},
  };
  for (const StringCase& c : cases) {
    // Names the failing written form in the test output.
    SCOPED_TRACE(c.written);
    const FormValue value = ValueOf(std::string("S = ") + c.written);
    EXPECT_EQ(value.kind, Kind::String);
    EXPECT_EQ(value.text, c.expected);
  }
}

TEST(FormReader, NumbersIdentifiersSetsAndLists) {
  // The smallest 32-bit value must parse, with the minus sign taken as part of the number.
  EXPECT_EQ(ValueOf("N = -2147483648").integer, -2147483648ll);
  EXPECT_EQ(ValueOf("N = +7").integer, 7);
  // A $ prefix marks a hexadecimal integer.
  EXPECT_EQ(ValueOf("N = $00FF00FF").integer, 0x00FF00FF);
  // A decimal point makes the value a Float, held in number rather than integer.
  EXPECT_EQ(ValueOf("N = 1.5").kind, Kind::Float);
  EXPECT_DOUBLE_EQ(ValueOf("N = 1.5").number, 1.5);
  EXPECT_EQ(ValueOf("N = clBtnFace").text, "clBtnFace");
  // A dotted identifier stays one text and is not split at the dot.
  EXPECT_EQ(ValueOf("N = Form2.Button1").text, "Form2.Button1");
  EXPECT_TRUE(ValueOf("N = []").names.empty());
  // Spaces around the brackets and commas are ignored.
  EXPECT_EQ(ValueOf("N = [ ofA ,ofB,  ofC ]").names, (std::vector<std::string>{"ofA", "ofB", "ofC"}));

  // List items are string values written one after another, with no separators. An empty '' still
  // counts as an item, and #9 joins a tab onto the piece before it.
  const FormValue lines = ValueOf("Lines.Strings = (\n  'one'\n  'two'#9'x'\n  ''\n  'four')");
  ASSERT_EQ(lines.kind, Kind::List);
  ASSERT_EQ(lines.items.size(), 4u);
  EXPECT_EQ(lines.items[0].text, "one");
  EXPECT_EQ(lines.items[1].text, "two\tx");
  EXPECT_EQ(lines.items[2].text, "");
  EXPECT_EQ(lines.items[3].text, "four");
  EXPECT_TRUE(ValueOf("L = ()").items.empty());
}

TEST(FormReader, CommentsAndByteOrderMarkAreSkipped) {
  // The leading byte order mark, a // comment to the end of its line and (* *) comments are all
  // skipped, including one that spans lines and one placed between '=' and the value.
  const FormObject form = ReadForm(
      "\xEF\xBB\xBFobject F: TF // a comment\n (* two\n lines *) A = (* old *) 1\nend\n// trailing\n");
  ASSERT_EQ(form.properties.size(), 1u);
  EXPECT_EQ(form.properties[0].value.integer, 1);
}

struct BadCase {
  const char* text;
  int line;
  const char* mentions;  // a part of the message that explains the fault
};

// The expected line is where the reader meets the fault. For a missing 'end' or value that is the
// next line, or the end of the text: "object F: TF\n A = 1\n" reports 3 because the text ends
// after the second newline. An unclosed string or comment reports the line where it began. #65536
// exceeds a UTF-16 code unit, and #55357 is a lone high surrogate.
TEST(FormReader, MalformedTextIsAClearErrorWithItsPlace) {
  const BadCase cases[] = {
      {"", 1, "expected 'object'"},
      {"thing F: TF end", 1, "expected 'object'"},
      {"object F: TF\n A = 1\n", 3, "'end' missing for object F"},
      {"object F: TF\n A 1\nend", 2, "expected '=' after A"},
      {"object F: TF\n A =\nend", 3, "expected a value"},
      {"object F: TF\n A = 'open\nend", 2, "string not closed"},
      {"object F: TF\n A = #\nend", 2, "expected digits after '#'"},
      {"object F: TF\n A = #65536\nend", 2, "above 65535"},
      {"object F: TF\n A = #55357\nend", 2, "unpaired surrogate"},
      {"object F: TF\n A = 'x' +\nend", 3, "expected a string after '+'"},
      {"object F: TF\n A = [a b]\nend", 2, "expected ']'"},
      {"object F: TF\n A = [a,]\nend", 2, "expected a set element"},
      {"object F: TF\n A = ( 'a'\n", 3, "')' missing"},
      {"object F: TF\n A = 99999999999999999999\nend", 2, "too large"},
      {"object F: TF\n A = 12ab\nend", 2, "after a number"},
      {"object F: TF\n A = {0A0B}\nend", 2, "binary data"},
      {"object F: TF\n A = <\n item end>\nend", 2, "collections"},
      {"object F: TF\n A = 'bad \xFF'\nend", 2, "not valid UTF-8"},
      {"object F: TF\nend\nend", 3, "after the final 'end'"},
      {"inherited F: TF\nend", 1, "only 'object'"},
      {"object F:\nend", 2, "class name"},
      {"object F: TF\n (* open comment\nend", 2, "not closed"},
      {"object F: TF\n A = \x01\nend", 2, "character code 1"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ReadForm(c.text);
      // Reached only if ReadForm accepted the text.
      ADD_FAILURE() << "no error";
    } catch (const FormSyntaxError& error) {
      EXPECT_EQ(error.Line(), c.line) << error.Message();
      EXPECT_NE(error.Message().find(c.mentions), std::string::npos) << error.Message();
      // rfind with position 0 returns 0 only when the message starts with the prefix.
      EXPECT_EQ(error.Message().rfind("form description, line " + std::to_string(c.line), 0), 0u);
    }
  }
}

TEST(FormReader, DeepNestingIsAnErrorNotACrash) {
  std::string deep;
  // One more nested object than kMaxFormDepth allows.
  for (int i = 0; i < vcl::kMaxFormDepth + 1; ++i) deep += "object A: TA ";
  for (int i = 0; i < vcl::kMaxFormDepth + 1; ++i) deep += "end ";
  EXPECT_THROW(ReadForm(deep), FormSyntaxError);

  std::string lists = "object A: TA L = ";
  // 100000 unclosed list brackets must be rejected with FormSyntaxError, not recursed into without
  // limit.
  for (int i = 0; i < 100000; ++i) lists += "(";
  EXPECT_THROW(ReadForm(lists), FormSyntaxError);

  std::string allowed;
  // Exactly kMaxFormDepth levels, the outermost included, is still accepted, so the limit is
  // inclusive.
  for (int i = 0; i < vcl::kMaxFormDepth; ++i) allowed += "object A: TA ";
  for (int i = 0; i < vcl::kMaxFormDepth; ++i) allowed += "end ";
  EXPECT_NO_THROW(ReadForm(allowed));
}

}  // namespace
