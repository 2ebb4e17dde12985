/*
 * Returns a name with no control character unchanged; otherwise rebuilds it as shell quoting. Runs
 * of other characters go inside single quotes, and each control character stands alone as $'…'
 * with a C escape, or else three octal digits. For example, byte 0x1B gives $'\033'.
 */
#include "QuoteName.h"

#include <algorithm>

namespace {

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

std::string Escaped(char c) {
  switch (c) {
    case '\a':
      return "\\a";
    case '\b':
      return "\\b";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\v':
      return "\\v";
    case '\f':
      return "\\f";
    case '\r':
      return "\\r";
    default: {
      const auto value = static_cast<unsigned char>(c);
      // Three octal digits, high to low. For 27 (0x1B): 27>>6 is 0, (27>>3)&7 is 3 and 27&7 is 3,
      // so the result is \033.
      return {'\\', static_cast<char>('0' + (value >> 6)), static_cast<char>('0' + ((value >> 3) & 7)),
              static_cast<char>('0' + (value & 7))};
    }
  }
}

}  // namespace

std::string QuoteName(const std::string& name) {
  if (std::none_of(name.begin(), name.end(), IsControl)) return name;
  std::string quoted;
  bool inQuotes = false;
  for (const char c : name) {
    if (IsControl(c)) {
      if (inQuotes) quoted += '\'';
      inQuotes = false;
      quoted += "$'" + Escaped(c) + "'";
      continue;
    }
    if (!inQuotes) quoted += '\'';
    inQuotes = true;
    // A single quote cannot appear inside single quotes, so it closes the run, adds an escaped
    // quote and reopens: it's becomes 'it'\''s'.
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  if (inQuotes) quoted += '\'';
  return quoted;
}
