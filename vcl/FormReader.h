// Reads the text form description into a tree of objects and property values. Only the
// notation is checked here; what the names mean is the loader's business (FormLoader.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "SysUtils.h"

namespace vcl {

struct FormValue {
  enum class Kind { Integer, Float, String, Identifier, Set, List };
  Kind kind = Kind::Integer;
  std::int64_t integer = 0;
  double number = 0;
  std::string text;                // String (UTF-8) and Identifier
  std::vector<std::string> names;  // Set
  std::vector<FormValue> items;    // List
  int line = 0;
};

struct FormProperty {
  std::string name;  // dotted path as written: Font.Height
  FormValue value;
  int line = 0;
};

struct FormObject {
  std::string name;  // may be empty: `object TClass`
  std::string className;
  std::vector<FormProperty> properties;
  std::vector<FormObject> children;
  int line = 0;
};

// A malformed description; the message gives the line and column.
class FormSyntaxError : public Exception {
 public:
  FormSyntaxError(int line, int column, const std::string& what);
  int Line() const { return line_; }
  int Column() const { return column_; }

 private:
  int line_;
  int column_;
};

// Objects may nest this deep; deeper is a syntax error rather than a deep recursion.
inline constexpr int kMaxFormDepth = 32;

// Parses one `object ... end` (and nothing else but blanks and comments after it).
// Quoted string pieces are UTF-8; #nnnn and #$hhhh are UTF-16 code units.
FormObject ReadForm(std::string_view text);

const char* KindName(FormValue::Kind kind);

}  // namespace vcl
