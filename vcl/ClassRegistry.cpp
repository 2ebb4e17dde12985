/*
 * Looks up component classes by name in the standard registry, which is built once from the
 * standard controls and the dialogs.
 */
#include "ClassRegistry.h"

#include "Text.h"

namespace vcl {

const ClassRegistry::Entry* ClassRegistry::Find(const std::string& name) const {
  for (const Entry& entry : entries_)
    if (SameText(entry.name, name)) return &entry;
  return nullptr;
}

const ClassRegistry& ClassRegistry::Standard() {
  static const ClassRegistry registry = [] {
    ClassRegistry classes;
    RegisterStdCtrls(classes);
    RegisterDialogs(classes);
    return classes;
  }();
  return registry;
}

}  // namespace vcl
