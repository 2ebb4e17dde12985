// The standard controls: label (a static control), push button, multi-line edit.
#pragma once

#include <string>

#include "Controls.h"

class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* AOwner);
  std::string ClassName() const override;
  static const vcl::PropertyTable& ClassProperties();  // adds AutoSize
#ifdef _WIN32
  vcl::win32::WindowParams CreateParams() const override;
#endif

  // The label grows to its caption's extent in its font when its window is made.
  bool AutoSize() const { return autoSize_; }

 private:
  friend class vcl::DescriptionAccess;
  bool autoSize_ = true;
};

class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* AOwner);
  std::string ClassName() const override;
  static const vcl::PropertyTable& ClassProperties();  // adds OnClick
#ifdef _WIN32
  vcl::win32::WindowParams CreateParams() const override;
  void Command(unsigned code) override;  // a click runs Click
#endif

  TNotifyEvent OnClick;
  // Runs OnClick with this button as the sender.
  void Click();
};

class TMemo : public TWinControl {
 public:
  explicit TMemo(TComponent* AOwner);
  std::string ClassName() const override;
  static const vcl::PropertyTable& ClassProperties();  // adds Lines.Strings, ReadOnly, ImeName
#ifdef _WIN32
  vcl::win32::WindowParams CreateParams() const override;
  void Command(unsigned code) override;  // gaining and losing the focus switch the input method
#endif

  const TStrings& Lines() const { return lines_; }
  bool ReadOnly() const { return readOnly_; }
  // The input method to switch to while the memo has the focus (see InputMethod.cpp);
  // read each time the memo gains or loses the focus, and so live.
  std::string ImeName;

 private:
  friend class vcl::DescriptionAccess;
  TStrings lines_;
  bool readOnly_ = false;
};
