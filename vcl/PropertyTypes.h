// The types of streamed properties: each reads a value of the form description and
// returns it typed, or throws PropertyError with what was expected and what was found.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Graphics.h"
#include "PropertyTable.h"

namespace vcl::types {

int Integer(const FormValue& value);
int Count(const FormValue& value);     // an integer, not negative
int Positive(const FormValue& value);  // an integer above 0
std::string String(const FormValue& value);
bool Boolean(const FormValue& value);                      // True or False
TColor Color(const FormValue& value);                      // a colour name or an integer
int Charset(const FormValue& value);                       // a character set name or an integer
std::vector<std::string> Strings(const FormValue& value);  // ( 'a' 'b' )
// The name of one of the form's published handlers.
TNotifyEvent Handler(const FormValue& value, const LoadContext& context);

template <class E>
using Names = std::vector<std::pair<const char*, E>>;

// The item with this name (ignoring ASCII case); "unknown value NAME" otherwise.
template <class E>
E Named(const std::string& name, const Names<E>& names) {
  for (const auto& [text, item] : names)
    if (SameText(name, text)) return item;
  throw PropertyError{"unknown value " + name};
}

[[noreturn]] void Wrong(const FormValue& value, const char* expected);

// One name of the list; expected says what other values are (e.g. "a border style").
template <class E>
auto Enumeration(const char* expected, Names<E> names) {
  return [expected, names = std::move(names)](const FormValue& value) {
    if (value.kind != FormValue::Kind::Identifier) Wrong(value, expected);
    return Named(value.text, names);
  };
}

// A set [a, b] of names of the list.
template <class E>
auto SetOf(Names<E> names) {
  return [names = std::move(names)](const FormValue& value) {
    if (value.kind != FormValue::Kind::Set) Wrong(value, "a set [ ... ]");
    std::set<E> result;
    for (const std::string& name : value.names) result.insert(Named(name, names));
    return result;
  };
}

// Read and checked, and then ignored (what the form designer writes for itself).
inline constexpr auto Ignore = [](auto&, const auto&) {};

}  // namespace vcl::types
