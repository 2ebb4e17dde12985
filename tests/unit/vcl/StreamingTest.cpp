// Each class streams the properties it registers and those of its base classes; the
// loader finds a class by name in the class registry.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ClassRegistry.h"
#include "PropertyTypes.h"
#include "Vcl.h"

namespace {

using vcl::PropertyTable;

// A table's Find also searches its base classes' tables, ignoring case, so "font.height" matches.
// It never reaches a sibling class: a button has no AutoSize, a label no TabStop, a form no
// TabOrder.
TEST(Streaming, EachClassFindsItsOwnAndItsBaseClassesProperties) {
  const struct {
    const char* className;
    const PropertyTable& table;
    const char* property;
    bool found;
  } cases[] = {
      {"TButton", TButton::ClassProperties(), "OnClick", true},
      {"TButton", TButton::ClassProperties(), "TabOrder", true},     // TWinControl's
      {"TButton", TButton::ClassProperties(), "font.height", true},  // TControl's, any case
      {"TButton", TButton::ClassProperties(), "AutoSize", false},    // TLabel's
      {"TLabel", TLabel::ClassProperties(), "AutoSize", true},
      {"TLabel", TLabel::ClassProperties(), "TabStop", false},  // a label is no TWinControl
      {"TMemo", TMemo::ClassProperties(), "Lines.Strings", true},
      {"TMemo", TMemo::ClassProperties(), "OnClick", false},
      {"TForm", TForm::ClassProperties(), "BorderIcons", true},
      {"TForm", TForm::ClassProperties(), "Caption", true},
      {"TForm", TForm::ClassProperties(), "TabOrder", false},  // a form is in no tab order
      {"TSaveDialog", TSaveDialog::ClassProperties(), "Options", true},
      {"TSaveDialog", TSaveDialog::ClassProperties(), "Caption", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.className) + "." + c.property);
    // Find returns null for a name that neither the class nor its bases register.
    EXPECT_EQ(c.table.Find(c.property) != nullptr, c.found);
  }
}

// Lookup by class name ignores case. make(nullptr) returns a new component, owned here by the
// unique_ptr, and properties() must return that class's own table, compared by address.
TEST(Streaming, TheRegistryMakesEachClassByNameWithItsTable) {
  const struct {
    const char* name;
    const char* className;
    const PropertyTable& table;
  } cases[] = {
      {"TLabel", "TLabel", TLabel::ClassProperties()},
      {"tbutton", "TButton", TButton::ClassProperties()},
      {"TMEMO", "TMemo", TMemo::ClassProperties()},
      {"TOpenDialog", "TOpenDialog", TOpenDialog::ClassProperties()},
      {"TSaveDialog", "TSaveDialog", TSaveDialog::ClassProperties()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const vcl::ClassRegistry::Entry* entry = vcl::ClassRegistry::Standard().Find(c.name);
    ASSERT_NE(entry, nullptr);
    const std::unique_ptr<TComponent> made(entry->make(nullptr));
    EXPECT_EQ(made->ClassName(), c.className);
    EXPECT_EQ(&entry->properties(), &c.table);
  }
  EXPECT_EQ(vcl::ClassRegistry::Standard().Find("TPanel"), nullptr);
  EXPECT_EQ(vcl::ClassRegistry::Standard().Find("TForm"), nullptr);  // a form is never a child
}

// A class of its own adds a property to its base class's, with no table elsewhere.
class TStepper : public TButton {
 public:
  using TButton::TButton;
  int steps = 0;
  static const PropertyTable& ClassProperties() {
    // A function-local static built once by a lambda, so every call returns the same table.
    static const PropertyTable table = [] {
      // Constructing with the base table's address chains lookups to TButton's entries; TButton's
      // table itself stays unchanged, as the test checks at its end.
      PropertyTable t(&TButton::ClassProperties());
      // Steps is typed as a Count, whose setter writes the steps field.
      t.Add<TStepper>("Steps", vcl::types::Count, [](TStepper& s, int v) { s.steps = v; });
      return t;
    }();
    return table;
  }
};

vcl::FormValue Value(const std::string& text) {
  // at(0) throws if the text yields no property.
  return vcl::ReadForm("object A: T P = " + text + " end").properties.at(0).value;
}

// A found entry is invoked with the component, the parsed value and a LoadContext over the form's
// published fields. The inherited Caption entry works on the derived class as well.
TEST(Streaming, AClassOfItsOwnSetsItsPropertyAndItsBaseClasses) {
  TForm form(nullptr);
  TPublished published(form);
  const vcl::LoadContext context{published};
  TStepper stepper(nullptr);
  const PropertyTable& table = TStepper::ClassProperties();
  ASSERT_NE(table.Find("Steps"), nullptr);
  ASSERT_NE(table.Find("Caption"), nullptr);
  (*table.Find("Steps"))(stepper, Value("3"), context);
  (*table.Find("Caption"))(stepper, Value("'Go'"), context);
  EXPECT_EQ(stepper.steps, 3);
  EXPECT_EQ(stepper.Caption(), "Go");
  try {
    (*table.Find("Steps"))(stepper, Value("-1"), context);
    ADD_FAILURE() << "no error";
  } catch (const vcl::PropertyError& error) {
    // A Count rejects a negative value, and the message quotes the value.
    EXPECT_EQ(error.what, "must not be negative: -1");
  }
  EXPECT_EQ(TButton::ClassProperties().Find("Steps"), nullptr);
}

}  // namespace
