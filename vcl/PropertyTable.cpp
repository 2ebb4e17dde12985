/*
 * Finds a property's setter by walking from a class's own table through its base tables, so the
 * nearest match wins.
 */
#include "PropertyTable.h"

namespace vcl {

const PropertyTable::Setter* PropertyTable::Find(const std::string& name) const {
  for (const PropertyTable* table = this; table != nullptr; table = table->base_) {
    const auto found = table->setters_.find(name);
    if (found != table->setters_.end()) return &found->second;
  }
  return nullptr;
}

}  // namespace vcl
