// The window classes and styles that stand for the framework's controls and border styles.
#pragma once

#include "Win32.h"

namespace vcl::win32 {

// The standard child window of a control class, with its style.
struct ChildClass {
  const wchar_t* windowClass;
  DWORD style;
  DWORD exStyle;
};
ChildClass ChildClassOf(const TControl& control);

struct FormStyles {
  DWORD style;
  DWORD exStyle;
};
FormStyles StylesOf(const TForm& form);

}  // namespace vcl::win32
