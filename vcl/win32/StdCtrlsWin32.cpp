// The Win32 part of the standard controls: a label is a static control, a button a push
// button, a memo a multi-line edit. WS_TABSTOP mirrors TabStop as the window is made; the
// form's own Tab navigation reads TabStop itself each time.
#include "Win32.h"

using vcl::win32::kChildStyle;
using vcl::win32::WindowParams;

WindowParams TLabel::CreateParams() const { return {L"STATIC", kChildStyle | SS_LEFT, 0, Caption()}; }

WindowParams TButton::CreateParams() const {
  return {L"BUTTON", kChildStyle | BS_PUSHBUTTON | (TabStop ? WS_TABSTOP : 0u), 0, Caption()};
}

void TButton::Command(unsigned code) {
  if (code == BN_CLICKED) Click();
}

WindowParams TMemo::CreateParams() const {
  DWORD style = kChildStyle | ES_MULTILINE | ES_AUTOVSCROLL | ES_LEFT;
  if (ReadOnly()) style |= ES_READONLY;
  if (TabStop) style |= WS_TABSTOP;
  return {L"EDIT", style, WS_EX_CLIENTEDGE, Lines().Text()};
}

// The input method follows the memo's focus (InputMethod.cpp).
void TMemo::Command(unsigned code) {
  if (code == EN_SETFOCUS) vcl::win32::InputMethodEnter(ImeName);
  if (code == EN_KILLFOCUS) vcl::win32::InputMethodExit(ImeName);
}
