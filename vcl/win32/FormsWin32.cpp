// The Win32 part of a form: its window class is named after its class; its border style
// and border icons become window styles.
#include "Win32.h"

using vcl::win32::WindowParams;

namespace {

struct Border {
  DWORD style;
  DWORD exStyle;
  bool boxesAllowed;  // minimise and maximise boxes
};

// A tool window has a small caption and never a minimise or maximise box; a dialog frame
// has none either.
Border BorderOf(TFormBorderStyle borderStyle) {
  switch (borderStyle) {
    case TFormBorderStyle::bsNone:
      return {WS_POPUP, 0, false};
    case TFormBorderStyle::bsSingle:
      return {WS_CAPTION | WS_BORDER, 0, true};
    case TFormBorderStyle::bsSizeable:
      return {WS_CAPTION | WS_THICKFRAME, 0, true};
    case TFormBorderStyle::bsDialog:
      return {WS_CAPTION | DS_MODALFRAME, WS_EX_DLGMODALFRAME, false};
    case TFormBorderStyle::bsToolWindow:
      return {WS_CAPTION | WS_BORDER, WS_EX_TOOLWINDOW, false};
    case TFormBorderStyle::bsSizeToolWin:
      return {WS_CAPTION | WS_THICKFRAME, WS_EX_TOOLWINDOW, false};
  }
  return {WS_CAPTION | WS_THICKFRAME, 0, true};
}

}  // namespace

WindowParams TForm::CreateParams() const {
  const Border border = BorderOf(BorderStyle());
  DWORD style = WS_CLIPSIBLINGS | WS_CLIPCHILDREN | border.style;
  const DWORD exStyle = WS_EX_CONTROLPARENT | border.exStyle;
  if (BorderStyle() != TFormBorderStyle::bsNone && BorderIcons().count(TBorderIcon::biSystemMenu)) {
    style |= WS_SYSMENU;
    if (border.boxesAllowed && BorderIcons().count(TBorderIcon::biMinimize)) style |= WS_MINIMIZEBOX;
    if (border.boxesAllowed && BorderIcons().count(TBorderIcon::biMaximize)) style |= WS_MAXIMIZEBOX;
  }
  return {vcl::win32::Wide(ClassName()), style, exStyle, Caption()};
}
