// What the Win32 files share: the system headers (after the framework's, whose names
// must not meet the system's macros), UTF-16 conversion at the boundary, and the
// application's window that owns every dialog.
#pragma once

#include "Vcl.h"

#include <windows.h>

#include <string>

namespace vcl::win32 {

// UTF-8 to the wide API's UTF-16 and back, on vcl's own portable conversion (Text.h),
// which the model needs anyway. conversion/files/WindowsText.h holds a pair for the file access
// and the console program; vcl does not depend on conversion, so it does not use that one.
std::wstring Wide(const std::string& text);
std::string Narrow(const wchar_t* text, std::size_t length);
std::string Narrow(const std::wstring& text);

// What a control's or form's window is made with (TControl::CreateParams): a window
// class, its styles and the window's text.
struct WindowParams {
  std::wstring windowClass;
  DWORD style;
  DWORD exStyle;
  std::string text;
};
// Every control's window: a visible child that does not draw over its siblings.
inline constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;

// The window that a modal box or dialog belongs to: the active window of this thread,
// else the main form's, else the application's own window.
HWND ModalOwner();

// The system colour or RGB value of a TColor.
COLORREF ColorRef(TColor color);
bool IsSystemColor(TColor color);
int SystemColorIndex(TColor color);
HFONT MakeFont(const TFont& font);
// The height of the digit 0 drawn in the font on the screen.
int DigitHeight(HFONT font);
// The size of text drawn in the font on the screen, as a label draws it (lines at CR LF).
SIZE TextExtent(HFONT font, const std::wstring& text);

// The text of the RCDATA resource with this name in the program, or throws Exception.
std::string_view FormResource(const std::string& name);

// The memo's input-method rule applied to the system (InputMethod.cpp).
void CaptureStartupLayout();
void InputMethodEnter(const std::string& imeName);
void InputMethodExit(const std::string& imeName);

// Builds the form's window and its controls (FormWindow.cpp); hidden until shown.
void CreateFormWindow(TForm& form, HWND owner);
void ShowFormWindow(TForm& form);
// Keyboard navigation of forms, done before a message is dispatched; true when used.
bool PreTranslateFormMessage(MSG& message);

}  // namespace vcl::win32
