// Visible controls: a position, a size, a caption, a font that may come from the parent.
#pragma once

#include <string>

#include "Classes.h"
#include "Graphics.h"

class TWinControl;

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;
  std::string ClassName() const override;

  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  std::string Caption;
  TColor Color = clBtnFace;
  bool ParentColor = true;   // take the parent's colour; setting Color clears it
  TFont Font;
  bool ParentFont = true;    // take the parent's font; setting any Font property clears it

  TWinControl* Parent() const;
  void SetParent(TWinControl* parent);
  // The font and colour in effect, following ParentFont and ParentColor up the parents.
  const TFont& EffectiveFont() const;
  TColor EffectiveColor() const;

  // The system window (HWND) of the control once the platform part has made it.
  void* Handle() const;
  void SetHandle(void* handle);

 private:
  friend class TWinControl;
  TWinControl* parent_ = nullptr;
  void* handle_ = nullptr;
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;
  std::string ClassName() const override;

  int TabOrder = -1;  // -1: not given; the control then follows those that have one
  bool TabStop = true;

  const std::vector<TControl*>& Controls() const;
  // The controls that take part in Tab navigation, lowest TabOrder first.
  std::vector<TWinControl*> TabList() const;

 private:
  friend class TControl;

  std::vector<TControl*> controls_;
};
