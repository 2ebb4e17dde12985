/*
 * Builds the form class: the constructor makes a form use its own colour and font rather than its
 * parent's and keeps it out of the tab order. ClassProperties registers the properties the form
 * description may set, and each setter writes a private field through DescriptionAccess.
 * AttachWindow hands the form a platform window object, which the destructor releases before the
 * base class destroys the components.
 */
#include "Forms.h"

#include "DescriptionAccess.h"
#include "PropertyTypes.h"

using vcl::DescriptionAccess;
namespace types = vcl::types;

// A form's colour and font are its own, not inherited from a parent, and TabStop is off so Tab
// never moves focus onto the form itself.
TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {
  DescriptionAccess::ParentColor(*this) = false;
  DescriptionAccess::ParentFont(*this) = false;
  TabStop = false;
}

// The window goes first, while the components it shows still exist.
TForm::~TForm() { window_.reset(); }

std::string TForm::ClassName() const { return "TForm"; }

namespace {

// Registers BorderStyle and BorderIcons. Each name in the description must match one of the listed
// names, ignoring ASCII case, or loading fails with a PropertyError.
void AddBorderProperties(vcl::PropertyTable& t) {
  t.Add<TForm>("BorderStyle",
               types::Enumeration<TFormBorderStyle>("a border style",
                                                    {{"bsNone", TFormBorderStyle::bsNone},
                                                     {"bsSingle", TFormBorderStyle::bsSingle},
                                                     {"bsSizeable", TFormBorderStyle::bsSizeable},
                                                     {"bsDialog", TFormBorderStyle::bsDialog},
                                                     {"bsToolWindow", TFormBorderStyle::bsToolWindow},
                                                     {"bsSizeToolWin", TFormBorderStyle::bsSizeToolWin}}),
               [](TForm& f, TFormBorderStyle v) { DescriptionAccess::BorderStyle(f) = v; });
  // The value must be a set such as [biSystemMenu, biMinimize]. It replaces the default set as a
  // whole, so [] leaves the form with no border icons.
  t.Add<TForm>("BorderIcons",
               types::SetOf<TBorderIcon>({{"biSystemMenu", TBorderIcon::biSystemMenu},
                                          {"biMinimize", TBorderIcon::biMinimize},
                                          {"biMaximize", TBorderIcon::biMaximize},
                                          {"biHelp", TBorderIcon::biHelp}}),
               [](TForm& f, TBorderIcons v) { DescriptionAccess::BorderIcons(f) = v; });
}

}  // namespace

// Builds the table once, on the first call, and returns the same table afterwards. It continues in
// TControl's table, not TWinControl's, so entries only TWinControl's table adds are not found for
// a form.
const vcl::PropertyTable& TForm::ClassProperties() {
  static const vcl::PropertyTable table = [] {
    vcl::PropertyTable t(&TControl::ClassProperties());
    // A Count, so a negative client size is rejected while 0 is allowed.
    t.Add<TForm>("ClientWidth", types::Count, [](TForm& f, int v) { DescriptionAccess::ClientWidth(f) = v; });
    t.Add<TForm>("ClientHeight", types::Count,
                 [](TForm& f, int v) { DescriptionAccess::ClientHeight(f) = v; });
    AddBorderProperties(t);
    // Must be above 0 because it is the design resolution that font heights are scaled from; a
    // value of 0 fails when the description is loaded.
    t.Add<TForm>("PixelsPerInch", types::Positive,
                 [](TForm& f, int v) { DescriptionAccess::PixelsPerInch(f) = v; });
    // 0 is allowed and means unknown, in which case RescaleForm leaves the layout unscaled.
    t.Add<TForm>("TextHeight", types::Count, [](TForm& f, int v) { DescriptionAccess::TextHeight(f) = v; });
    // The value is still read as a Boolean, so anything but True or False raises a PropertyError
    // before Ignore discards it.
    t.Add<TForm>("OldCreateOrder", types::Boolean, types::Ignore);  // how forms were once created
    return t;
  }();
  return table;
}

// Attaching a second window destroys the one held before.
void TForm::AttachWindow(std::unique_ptr<TObject> window) { window_ = std::move(window); }

// Null until AttachWindow has been called; the form keeps ownership.
TObject* TForm::Window() const { return window_.get(); }

// The base form publishes no fields or handlers; derived forms override this to list theirs.
void TForm::DeclarePublished(TPublished&) {}
