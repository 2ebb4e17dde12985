/*
 * Converts the form description's untyped values into typed property values. Each reader checks
 * the value's kind, and every failure becomes a PropertyError carrying the expected and found
 * kinds, which Wrong builds. Count and Positive narrow Integer further, while Color and Charset
 * accept either a listed name or an integer.
 */
#include "PropertyTypes.h"

#include <cstdint>
#include <limits>

namespace vcl::types {

using Kind = FormValue::Kind;

// Always throws, which lets the readers fall through after calling it, as Boolean does.
void Wrong(const FormValue& value, const char* expected) {
  throw PropertyError{std::string("expected ") + expected + ", found " + KindName(value.kind)};
}

// Rejects values that do not fit an int rather than letting them wrap, so 3000000000 raises
// "integer out of range".
int Integer(const FormValue& value) {
  if (value.kind != Kind::Integer) Wrong(value, "an integer");
  if (value.integer < std::numeric_limits<int>::min() || value.integer > std::numeric_limits<int>::max())
    throw PropertyError{"integer out of range: " + std::to_string(value.integer)};
  return static_cast<int>(value.integer);
}

int Count(const FormValue& value) {
  const int n = Integer(value);
  if (n < 0) throw PropertyError{"must not be negative: " + std::to_string(n)};
  return n;
}

// Unlike Count, 0 is refused as well as negative values.
int Positive(const FormValue& value) {
  const int n = Integer(value);
  if (n <= 0) throw PropertyError{"must be positive"};
  return n;
}

std::string String(const FormValue& value) {
  if (value.kind != Kind::String) Wrong(value, "a string");
  return value.text;
}

// True and False are identifiers, not strings, and match ignoring case, so TRUE is read as true
// but 'True' in quotes fails as the wrong kind.
bool Boolean(const FormValue& value) {
  if (value.kind == Kind::Identifier) {
    if (SameText(value.text, "True")) return true;
    if (SameText(value.text, "False")) return false;
    throw PropertyError{"unknown value " + value.text + " (expected True or False)"};
  }
  Wrong(value, "True or False");
}

namespace {

struct ColorName {
  const char* name;
  TColor color;
};
// Names are matched in this order, ignoring case; RGB values are stored as 0x00BBGGRR, so clRed is
// 0x0000FF.
constexpr ColorName kColors[] = {
    {"clBlack", clBlack},     {"clWhite", clWhite},     {"clMaroon", 0x000080},
    {"clGreen", 0x008000},    {"clOlive", 0x008080},    {"clNavy", 0x800000},
    {"clPurple", 0x800080},   {"clTeal", 0x808000},     {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},   {"clRed", 0x0000FF},      {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},   {"clBlue", 0xFF0000},     {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},     {"clWindow", clWindow},   {"clWindowText", clWindowText},
    {"clBtnFace", clBtnFace}, {"clBtnText", clBtnText},
};

}  // namespace

// Integers from the int32 minimum up to 0xFFFFFFFF are accepted, so a system colour can be written
// either as its unsigned value or as the matching negative one. Both 0xFF00000F and -16777201
// become clBtnFace.
TColor Color(const FormValue& value) {
  if (value.kind == Kind::Integer) {
    if (value.integer < std::numeric_limits<std::int32_t>::min() || value.integer > 0xFFFFFFFFll)
      throw PropertyError{"colour out of range"};
    return static_cast<TColor>(static_cast<std::uint32_t>(value.integer));
  }
  if (value.kind != Kind::Identifier) Wrong(value, "a colour");
  for (const ColorName& entry : kColors)
    if (SameText(value.text, entry.name)) return entry.color;
  throw PropertyError{"unknown colour " + value.text};
}

// An integer is passed through after the int range check only, with no check against the names
// listed below.
int Charset(const FormValue& value) {
  if (value.kind == Kind::Integer) return Integer(value);
  if (value.kind != Kind::Identifier) Wrong(value, "a character set");
  static const Names<int> names = {{"ANSI_CHARSET", 0},          {"DEFAULT_CHARSET", 1},
                                   {"SYMBOL_CHARSET", 2},        {"SHIFTJIS_CHARSET", 128},
                                   {"HANGEUL_CHARSET", 129},     {"GB2312_CHARSET", 134},
                                   {"CHINESEBIG5_CHARSET", 136}, {"OEM_CHARSET", 255}};
  return Named(value.text, names);
}

// The value must be a parenthesised list whose items are all strings; the first non-string item
// raises the error, and an empty list gives no lines.
std::vector<std::string> Strings(const FormValue& value) {
  if (value.kind != Kind::List) Wrong(value, "a list ( ... ) of strings");
  std::vector<std::string> lines;
  for (const FormValue& item : value.items) lines.push_back(String(item));
  return lines;
}

// Needs the load context because the name is resolved against the form's published handlers, and
// it fails when the form publishes no handler by that name.
TNotifyEvent Handler(const FormValue& value, const LoadContext& context) {
  if (value.kind != Kind::Identifier) Wrong(value, "the name of a handler");
  const TNotifyEvent* handler = context.published.FindHandler(value.text);
  if (handler == nullptr) throw PropertyError{"the form has no published handler " + value.text};
  return *handler;
}

}  // namespace vcl::types
