#include "Dialogs.h"

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}

std::string TOpenDialog::ClassName() const { return "TOpenDialog"; }

TSaveDialog::TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) {}

std::string TSaveDialog::ClassName() const { return "TSaveDialog"; }
