// Visible controls: a position, a size, a caption, a font that may come from the parent.
#pragma once

#include <string>

#include "Classes.h"
#include "Graphics.h"

class TWinControl;
namespace vcl {
class DescriptionAccess;
class PropertyTable;
namespace win32 {
struct WindowParams;
}
}  // namespace vcl

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;
  std::string ClassName() const override;
  // The properties a form description may set on every control.
  static const vcl::PropertyTable& ClassProperties();

#ifdef _WIN32
  // The control's own Win32 part, beside its Win32 code (win32/*Win32.cpp): the standard
  // window class, styles and text its window is made with, and what it does with a
  // notification (WM_COMMAND's code) that its parent reflects to it.
  virtual vcl::win32::WindowParams CreateParams() const;
  virtual void Command(unsigned code);
#endif

  // The description's values, read-only here (see Vcl.h).
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::string& Caption() const { return caption_; }
  TColor Color() const { return color_; }
  // Take the parent's colour and font; a description that sets Color or a Font property
  // clears them.
  bool ParentColor() const { return parentColor_; }
  const TFont& Font() const { return font_; }
  bool ParentFont() const { return parentFont_; }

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
  friend class vcl::DescriptionAccess;
  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::string caption_;
  TColor color_ = clBtnFace;
  bool parentColor_ = true;
  TFont font_;
  bool parentFont_ = true;
  TWinControl* parent_ = nullptr;
  void* handle_ = nullptr;
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;
  std::string ClassName() const override;
  // Adds TabOrder and TabStop to the control's properties.
  static const vcl::PropertyTable& ClassProperties();

  // Read at each Tab key, and so live.
  int TabOrder = -1;  // -1: not given; the control then follows those that have one
  bool TabStop = true;

  const std::vector<TControl*>& Controls() const;
  // The controls that take part in Tab navigation, lowest TabOrder first.
  std::vector<TWinControl*> TabList() const;

 private:
  friend class TControl;

  std::vector<TControl*> controls_;
};
