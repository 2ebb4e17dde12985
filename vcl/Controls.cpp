/*
 * Controls carry their own position, text, colour and font, and can inherit colour and font from
 * their parent. Each class has one property table, built on first use, whose setters mostly write
 * the fields through DescriptionAccess. A window control keeps its child controls in the order
 * they were parented and orders the ones with TabStop for tabbing.
 */
#include "Controls.h"

#include <algorithm>

#include "DescriptionAccess.h"
#include "PropertyTypes.h"

namespace types = vcl::types;
using Access = vcl::DescriptionAccess;

namespace {

// A control that sets a font property starts from its parent's font, as it was inherited.
TFont& FontToChange(TControl& c) {
  // Copying the inherited font before clearing ParentFont keeps every other part of it: a
  // Font.Height of -16 under a form with MS Sans Serif at -11 gives MS Sans Serif at -16.
  if (c.ParentFont()) {
    Access::Font(c) = c.EffectiveFont();
    Access::ParentFont(c) = false;
  }
  return Access::Font(c);
}

void AddFontProperties(vcl::PropertyTable& t) {
  t.Add<TControl>("Font.Name", types::String, [](TControl& c, std::string v) { FontToChange(c).Name = v; });
  t.Add<TControl>("Font.Height", types::Integer, [](TControl& c, int v) { FontToChange(c).Height = v; });
  t.Add<TControl>("Font.Charset", types::Charset, [](TControl& c, int v) { FontToChange(c).Charset = v; });
  t.Add<TControl>("Font.Color", types::Color, [](TControl& c, TColor v) { FontToChange(c).Color = v; });
  // Font.Style is read as a set of the four listed names.
  t.Add<TControl>("Font.Style",
                  types::SetOf<TFontStyle>({{"fsBold", TFontStyle::fsBold},
                                            {"fsItalic", TFontStyle::fsItalic},
                                            {"fsUnderline", TFontStyle::fsUnderline},
                                            {"fsStrikeOut", TFontStyle::fsStrikeOut}}),
                  [](TControl& c, TFontStyles v) { FontToChange(c).Style = v; });
}

}  // namespace

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

// On destruction the control is taken out of its parent's list before it is gone.
TControl::~TControl() { SetParent(nullptr); }

std::string TControl::ClassName() const { return "TControl"; }

const vcl::PropertyTable& TControl::ClassProperties() {
  static const vcl::PropertyTable table = [] {
    vcl::PropertyTable t;
    t.Add<TControl>("Left", types::Integer, [](TControl& c, int v) { Access::Left(c) = v; });
    t.Add<TControl>("Top", types::Integer, [](TControl& c, int v) { Access::Top(c) = v; });
    t.Add<TControl>("Width", types::Count, [](TControl& c, int v) { Access::Width(c) = v; });
    t.Add<TControl>("Height", types::Count, [](TControl& c, int v) { Access::Height(c) = v; });
    t.Add<TControl>("Caption", types::String, [](TControl& c, std::string v) { Access::Caption(c) = v; });
    t.Add<TControl>("Color", types::Color, [](TControl& c, TColor v) {
      Access::Color(c) = v;
      // Giving a colour ends inheriting; a later ParentColor of true turns inheriting back on.
      Access::ParentColor(c) = false;
    });
    t.Add<TControl>("ParentColor", types::Boolean, [](TControl& c, bool v) { Access::ParentColor(c) = v; });
    t.Add<TControl>("ParentFont", types::Boolean, [](TControl& c, bool v) { Access::ParentFont(c) = v; });
    AddFontProperties(t);
    return t;
  }();
  return table;
}

TWinControl* TControl::Parent() const { return parent_; }

// Moving a control to the same parent again places it last in the list.
void TControl::SetParent(TWinControl* parent) {
  if (parent_ != nullptr) {
    auto& siblings = parent_->controls_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = parent;
  if (parent_ != nullptr) parent_->controls_.push_back(this);
}

// Without a parent the control's own font is used, even when ParentFont is set.
const TFont& TControl::EffectiveFont() const {
  return (parentFont_ && parent_ != nullptr) ? parent_->EffectiveFont() : font_;
}

TColor TControl::EffectiveColor() const {
  return (parentColor_ && parent_ != nullptr) ? parent_->EffectiveColor() : color_;
}

void* TControl::Handle() const { return handle_; }

void TControl::SetHandle(void* handle) { handle_ = handle; }

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

// The children usually outlive this part of the object (their owner deletes them later).
TWinControl::~TWinControl() {
  // Clearing each child's parent_ stops that child's later SetParent(nullptr) from touching this
  // list.
  for (TControl* control : controls_) control->parent_ = nullptr;
}

std::string TWinControl::ClassName() const { return "TWinControl"; }

const vcl::PropertyTable& TWinControl::ClassProperties() {
  static const vcl::PropertyTable table = [] {
    // TControl's table is passed as the base of this one.
    vcl::PropertyTable t(&TControl::ClassProperties());
    t.Add<TWinControl>("TabOrder", types::Count, [](TWinControl& c, int v) { c.TabOrder = v; });
    t.Add<TWinControl>("TabStop", types::Boolean, [](TWinControl& c, bool v) { c.TabStop = v; });
    return t;
  }();
  return table;
}

const std::vector<TControl*>& TWinControl::Controls() const { return controls_; }

// Controls with a TabOrder come first in its order; the rest keep the order they were made.
std::vector<TWinControl*> TWinControl::TabList() const {
  std::vector<TWinControl*> list;
  for (TControl* control : controls_) {
    auto* win = dynamic_cast<TWinControl*>(control);
    if (win != nullptr && win->TabStop) list.push_back(win);
  }
  // Controls with a TabOrder of 0 or more sort first by ascending TabOrder, and the others follow
  // in creation order; for A at -1, B at 2 and C at 0 the list is C, B, A.
  std::stable_sort(list.begin(), list.end(), [](const TWinControl* a, const TWinControl* b) {
    const bool aHas = a->TabOrder >= 0;
    const bool bHas = b->TabOrder >= 0;
    if (aHas != bHas) return aHas;
    return aHas && a->TabOrder < b->TabOrder;
  });
  return list;
}
