/*
 * Gives the label, button and memo their class names and property tables, and registers them for
 * creation by class name. Each table continues in its base class's table. Description values are
 * written through DescriptionAccess, while the public OnClick and ImeName members are set
 * directly.
 */
#include "StdCtrls.h"

#include "ClassRegistry.h"
#include "DescriptionAccess.h"
#include "PropertyTypes.h"

namespace types = vcl::types;
using Access = vcl::DescriptionAccess;

// A label derives from TControl, not TWinControl, so its table continues in TControl's and gets no
// TWinControl entries.
TLabel::TLabel(TComponent* AOwner) : TControl(AOwner) {}

std::string TLabel::ClassName() const { return "TLabel"; }

const vcl::PropertyTable& TLabel::ClassProperties() {
  static const vcl::PropertyTable table = [] {
    vcl::PropertyTable t(&TControl::ClassProperties());
    // AutoSize is on by default, so the description only needs to name it to turn it off.
    t.Add<TLabel>("AutoSize", types::Boolean, [](TLabel& l, bool v) { Access::AutoSize(l) = v; });
    return t;
  }();
  return table;
}

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {}

std::string TButton::ClassName() const { return "TButton"; }

const vcl::PropertyTable& TButton::ClassProperties() {
  static const vcl::PropertyTable table = [] {
    vcl::PropertyTable t(&TWinControl::ClassProperties());
    // The handler name is resolved against the form's published handlers while loading, and
    // loading fails if the form publishes no handler by that name.
    t.Add<TButton>("OnClick", types::Handler, [](TButton& b, TNotifyEvent v) { b.OnClick = v; });
    return t;
  }();
  return table;
}

// A button without a handler ignores the click.
void TButton::Click() {
  if (OnClick) OnClick(this);
}

// A memo has its own window colour by default rather than inheriting its parent's colour.
TMemo::TMemo(TComponent* AOwner) : TWinControl(AOwner) {
  Access::Color(*this) = clWindow;
  Access::ParentColor(*this) = false;
}

std::string TMemo::ClassName() const { return "TMemo"; }

const vcl::PropertyTable& TMemo::ClassProperties() {
  static const vcl::PropertyTable table = [] {
    vcl::PropertyTable t(&TWinControl::ClassProperties());
    // Clears the lines before adding, so the description's list replaces any earlier lines rather
    // than appending to them.
    t.Add<TMemo>("Lines.Strings", types::Strings, [](TMemo& m, std::vector<std::string> v) {
      TStrings& lines = Access::Lines(m);
      lines.Clear();
      for (const std::string& line : v) lines.Add(line);
    });
    t.Add<TMemo>("ReadOnly", types::Boolean, [](TMemo& m, bool v) { Access::ReadOnly(m) = v; });
    // The name is stored as given; whether it is used is decided each time the memo gains or loses
    // the focus.
    t.Add<TMemo>("ImeName", types::String, [](TMemo& m, std::string v) { m.ImeName = v; });
    return t;
  }();
  return table;
}

// Each class is registered under the same name its ClassName returns.
void vcl::RegisterStdCtrls(ClassRegistry& registry) {
  registry.Add<TLabel>("TLabel");
  registry.Add<TButton>("TButton");
  registry.Add<TMemo>("TMemo");
}
