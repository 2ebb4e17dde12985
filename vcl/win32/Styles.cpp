#include "Styles.h"

namespace vcl::win32 {

// A label is a static control, a button a push button, a memo a multi-line edit.
// WS_TABSTOP mirrors TabStop as the window is made; the form's own Tab navigation reads
// TabStop itself each time.
ChildClass ChildClassOf(const TControl& control) {
  constexpr DWORD child = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
  if (auto* memo = dynamic_cast<const TMemo*>(&control)) {
    DWORD style = child | ES_MULTILINE | ES_AUTOVSCROLL | ES_LEFT;
    if (memo->ReadOnly()) style |= ES_READONLY;
    if (memo->TabStop) style |= WS_TABSTOP;
    return {L"EDIT", style, WS_EX_CLIENTEDGE};
  }
  if (auto* button = dynamic_cast<const TButton*>(&control))
    return {L"BUTTON", child | BS_PUSHBUTTON | (button->TabStop ? WS_TABSTOP : 0u), 0};
  return {L"STATIC", child | SS_LEFT, 0};
}

// Border style and border icons as window styles. A tool window has a small caption and
// never a minimise or maximise box; a dialog frame has none either.
FormStyles StylesOf(const TForm& form) {
  DWORD style = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  DWORD exStyle = WS_EX_CONTROLPARENT;
  bool boxesAllowed = true;
  switch (form.BorderStyle()) {
    case TFormBorderStyle::bsNone:
      style |= WS_POPUP;
      boxesAllowed = false;
      break;
    case TFormBorderStyle::bsSingle:
      style |= WS_CAPTION | WS_BORDER;
      break;
    case TFormBorderStyle::bsSizeable:
      style |= WS_CAPTION | WS_THICKFRAME;
      break;
    case TFormBorderStyle::bsDialog:
      style |= WS_CAPTION | DS_MODALFRAME;
      exStyle |= WS_EX_DLGMODALFRAME;
      boxesAllowed = false;
      break;
    case TFormBorderStyle::bsToolWindow:
      style |= WS_CAPTION | WS_BORDER;
      exStyle |= WS_EX_TOOLWINDOW;
      boxesAllowed = false;
      break;
    case TFormBorderStyle::bsSizeToolWin:
      style |= WS_CAPTION | WS_THICKFRAME;
      exStyle |= WS_EX_TOOLWINDOW;
      boxesAllowed = false;
      break;
  }
  if (form.BorderStyle() != TFormBorderStyle::bsNone && form.BorderIcons().count(TBorderIcon::biSystemMenu)) {
    style |= WS_SYSMENU;
    if (boxesAllowed && form.BorderIcons().count(TBorderIcon::biMinimize)) style |= WS_MINIMIZEBOX;
    if (boxesAllowed && form.BorderIcons().count(TBorderIcon::biMaximize)) style |= WS_MAXIMIZEBOX;
  }
  return {style, exStyle};
}

}  // namespace vcl::win32
