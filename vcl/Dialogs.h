// The system's open and save dialogs, and the layer's own message box.
#pragma once

#include <set>
#include <string>

#include "Classes.h"

namespace vcl {
class PropertyTable;
}

enum class TOpenOption {
  ofHideReadOnly,
  ofAllowMultiSelect,
  ofFileMustExist,
  ofEnableSizing,
  ofOverwritePrompt,
};
using TOpenOptions = std::set<TOpenOption>;

class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* AOwner);
  std::string ClassName() const override;
  // Options and FileName; also Left and Top, the designer's own, read and ignored.
  static const vcl::PropertyTable& ClassProperties();

  // Shows the dialog modally; true when the user confirmed a file, which is then in FileName.
  // Cancelled or failed: false, FileName unchanged.
  bool Execute();
  std::string FileName;
  TOpenOptions Options = {TOpenOption::ofHideReadOnly, TOpenOption::ofEnableSizing};
  // Characters the dialog's name buffer holds (terminator included).
  virtual int NameBufferSize() const { return 65519; }
  virtual bool IsSaveDialog() const { return false; }
};

class TSaveDialog : public TOpenDialog {
 public:
  explicit TSaveDialog(TComponent* AOwner);
  std::string ClassName() const override;
  int NameBufferSize() const override { return 260; }
  bool IsSaveDialog() const override { return true; }
};

// A modal box with the text and one "OK" button, captioned with the application's title.
void ShowMessage(const std::string& text);
