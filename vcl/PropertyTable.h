// The properties a class streams from the form description: each class registers its own
// (name, type, setter) in a table that continues in its base class's table, and the form
// loader finds a property through that chain.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>

#include "Classes.h"
#include "FormReader.h"
#include "Text.h"

namespace vcl {

// An error about one property; the loader puts the component's path in front.
struct PropertyError {
  std::string what;
};

// What a property may need besides its value: the form's published handlers.
struct LoadContext {
  const TPublished& published;
};

class PropertyTable {
 public:
  using Setter = std::function<void(TComponent&, const FormValue&, const LoadContext&)>;

  explicit PropertyTable(const PropertyTable* base = nullptr) : base_(base) {}

  // A property of class C: type reads the description's value (a function of the value,
  // or of the value and the context; see PropertyTypes.h), set stores it in the object.
  // The table is only used for objects of class C.
  template <class C, class Type, class Set>
  void Add(const char* name, Type type, Set set) {
    setters_[name] = [type, set](TComponent& component, const FormValue& value, const LoadContext& context) {
      C& target = static_cast<C&>(component);
      if constexpr (std::is_invocable_v<const Type&, const FormValue&, const LoadContext&>)
        set(target, type(value, context));
      else
        set(target, type(value));
    };
  }

  // The setter of the property with this name (ignoring ASCII case) here or in a base
  // class's table, or nullptr.
  const Setter* Find(const std::string& name) const;

 private:
  const PropertyTable* base_;
  std::map<std::string, Setter, bool (*)(std::string_view, std::string_view)> setters_{TextLess};
};

}  // namespace vcl
