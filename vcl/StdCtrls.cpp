#include "StdCtrls.h"

#include "DescriptionAccess.h"

using vcl::DescriptionAccess;

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner) {}

std::string TLabel::ClassName() const { return "TLabel"; }

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {}

std::string TButton::ClassName() const { return "TButton"; }

void TButton::Click() {
  if (OnClick) OnClick(this);
}

TMemo::TMemo(TComponent* AOwner) : TWinControl(AOwner) {
  DescriptionAccess::Color(*this) = clWindow;
  DescriptionAccess::ParentColor(*this) = false;
}

std::string TMemo::ClassName() const { return "TMemo"; }
