// The standard controls: label (a static control), push button, multi-line edit.
#pragma once

#include <string>

#include "Controls.h"

class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* AOwner);
  std::string ClassName() const override;

  // The label grows to its caption's extent in its font when its window is made.
  bool AutoSize = true;
};

class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* AOwner);
  std::string ClassName() const override;

  TNotifyEvent OnClick;
  // Runs OnClick with this button as the sender.
  void Click();
};

class TMemo : public TWinControl {
 public:
  explicit TMemo(TComponent* AOwner);
  std::string ClassName() const override;

  TStrings Lines;
  bool ReadOnly = false;
  // The input method to switch to while the memo has the focus (see InputMethod.h).
  std::string ImeName;
};
