// The Win32 part that every control has unless its class says otherwise.
#include "Win32.h"

using vcl::win32::WindowParams;

// A control with no window class of its own shows its caption as static text.
WindowParams TControl::CreateParams() const {
  return {L"STATIC", vcl::win32::kChildStyle | SS_LEFT, 0, Caption()};
}

void TControl::Command(unsigned) {}
