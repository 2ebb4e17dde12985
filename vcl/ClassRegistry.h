// The component classes a form description may name, each with the table of the
// properties it streams. Each unit adds its own classes (RegisterStdCtrls in StdCtrls.cpp,
// RegisterDialogs in Dialogs.cpp).
#pragma once

#include <string>
#include <vector>

#include "Classes.h"
#include "PropertyTable.h"

namespace vcl {

class ClassRegistry {
 public:
  struct Entry {
    const char* name;
    TComponent* (*make)(TComponent* owner);
    const PropertyTable& (*properties)();
  };

  // Class C, made with an owner and streaming C::ClassProperties().
  template <class C>
  void Add(const char* name) {
    entries_.push_back(
        {name, [](TComponent* owner) -> TComponent* { return new C(owner); }, &C::ClassProperties});
  }

  // The class with this name (ignoring ASCII case), or nullptr.
  const Entry* Find(const std::string& name) const;

  // Every class of the framework that a form description may hold.
  static const ClassRegistry& Standard();

 private:
  std::vector<Entry> entries_;
};

void RegisterStdCtrls(ClassRegistry& registry);
void RegisterDialogs(ClassRegistry& registry);

}  // namespace vcl
