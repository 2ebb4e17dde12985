#include "Forms.h"

#include "DescriptionAccess.h"

using vcl::DescriptionAccess;

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {
  DescriptionAccess::ParentColor(*this) = false;
  DescriptionAccess::ParentFont(*this) = false;
  TabStop = false;
}

// The window goes first, while the components it shows still exist.
TForm::~TForm() { window_.reset(); }

std::string TForm::ClassName() const { return "TForm"; }

void TForm::AttachWindow(std::unique_ptr<TObject> window) { window_ = std::move(window); }

TObject* TForm::Window() const { return window_.get(); }

void TForm::DeclarePublished(TPublished&) {}
