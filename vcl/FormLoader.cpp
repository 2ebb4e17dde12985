#include "FormLoader.h"

#include "ClassRegistry.h"
#include "PropertyTable.h"
#include "Text.h"

namespace {

using vcl::FormObject;
using vcl::FormProperty;

// What the loader knows while it builds one form.
struct Context {
  TForm& form;
  TPublished& published;
};

// Sets each property through the class's table (and its base classes'); an unknown name
// or a wrong value is an Exception naming the property's path.
void SetProperties(TComponent& component, const vcl::PropertyTable& table, const FormObject& object,
                   const std::string& path, const Context& context) {
  const vcl::LoadContext load{context.published};
  for (const FormProperty& property : object.properties) {
    const std::string where = path + "." + property.name;
    try {
      const vcl::PropertyTable::Setter* setter = table.Find(property.name);
      if (setter == nullptr)
        throw Exception(where + ": " + component.ClassName() + " has no property " + property.name);
      (*setter)(component, property.value, load);
    } catch (const vcl::PropertyError& error) {
      throw Exception(where + ": " + error.what);
    }
  }
}

// The class of a child, checked with its name before anything is made.
const vcl::ClassRegistry::Entry& CheckChild(const FormObject& object, const std::string& path,
                                            const Context& context) {
  const vcl::ClassRegistry::Entry* entry = vcl::ClassRegistry::Standard().Find(object.className);
  if (entry == nullptr) throw Exception(path + ": unknown class " + object.className);
  if (object.name.empty()) throw Exception(path + ": a component needs a name");
  if (context.form.FindComponent(object.name) != nullptr)
    throw Exception(path + ": a second component named " + object.name);
  if (!object.children.empty())
    throw Exception(path + "." + object.children.front().name + ": " + object.className +
                    " cannot hold other components");
  return *entry;
}

void LoadChild(const FormObject& object, const std::string& formPath, const Context& context) {
  const std::string path = formPath + "." + (object.name.empty() ? object.className : object.name);
  const vcl::ClassRegistry::Entry& entry = CheckChild(object, path, context);
  TComponent* component = entry.make(&context.form);  // owned by the form from here on
  component->Name = object.name;
  if (auto* control = dynamic_cast<TControl*>(component)) control->SetParent(&context.form);
  if (context.published.HasField(object.name) && !context.published.AssignField(object.name, component))
    throw Exception(path + ": the published field " + object.name + " is not of class " + object.className);
  SetProperties(*component, entry.properties(), object, path, context);
}

}  // namespace

void TFormLoader::Load(TForm& form, std::string_view text) { Load(form, vcl::ReadForm(text)); }

void TFormLoader::Load(TForm& form, const FormObject& description) {
  const std::string path = description.name.empty() ? description.className : description.name;
  if (!vcl::SameText(description.className, form.ClassName()))
    throw Exception(path + ": the description is of class " + description.className + ", not " +
                    form.ClassName());
  TPublished published(form);
  form.DeclarePublished(published);
  form.Name = description.name;
  const Context context{form, published};
  SetProperties(form, TForm::ClassProperties(), description, path, context);
  for (const FormObject& child : description.children) LoadChild(child, path, context);
  // A misspelt name would leave a field null and the first use of it would crash.
  for (const std::string& field : published.UnfilledFields())
    throw Exception(path + "." + field + ": no component of the description fills the published field " +
                    field);
}
