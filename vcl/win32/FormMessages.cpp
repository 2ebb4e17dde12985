// The messages of a form's window: one window procedure that routes each message to a
// small handler, and the keyboard navigation done before a message is dispatched.
#include "FormWindow.h"
#include "Rules.h"

namespace vcl::win32 {

// Tab and Shift+Tab move through the tab list; Enter presses the focused button (Space
// is the button's own).
bool FormWindow::PreTranslate(MSG& message) {
  if (message.message != WM_KEYDOWN) return false;
  if (message.hwnd != window_ && GetParent(message.hwnd) != window_) return false;
  if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
  if (message.wParam == VK_TAB) return OnTabKey();
  if (message.wParam == VK_RETURN) return OnEnterKey();
  return false;
}

bool FormWindow::OnTabKey() {
  const std::vector<TWinControl*> tabList = form_.TabList();
  if (tabList.empty()) return true;
  std::size_t current = tabList.size();
  for (std::size_t i = 0; i < tabList.size(); ++i)
    if (tabList[i]->Handle() == GetFocus()) current = i;
  const std::size_t next = NextInTabOrder(current, tabList.size(), GetKeyState(VK_SHIFT) < 0);
  SetFocus(static_cast<HWND>(tabList[next]->Handle()));
  return true;
}

bool FormWindow::OnEnterKey() {
  auto* button = dynamic_cast<TButton*>(ControlOf(GetFocus()));
  if (button == nullptr) return false;
  try {
    button->Click();
  } catch (...) {
    Application->HandleException();
  }
  return true;
}

// A control's notification goes back to the control that sent it, which raises its own
// event (TControl::Command).
LRESULT FormWindow::OnCommand(WPARAM wParam, LPARAM lParam) {
  HWND child = reinterpret_cast<HWND>(lParam);
  TControl* control = child != nullptr ? ControlOf(child) : nullptr;
  if (control != nullptr) control->Command(HIWORD(wParam));
  return 0;
}

LRESULT FormWindow::OnCtlColor(HDC dc, HWND child) {
  const TControl* control = ControlOf(child);
  const TControl& source = control != nullptr ? *control : form_;
  SetTextColor(dc, ColorRef(source.EffectiveFont().Color));
  SetBkColor(dc, ColorRef(source.EffectiveColor()));
  return reinterpret_cast<LRESULT>(BrushFor(source.EffectiveColor()));
}

LRESULT FormWindow::OnEraseBackground(HDC dc) {
  RECT client{};
  GetClientRect(window_, &client);
  FillRect(dc, &client, BrushFor(form_.Color()));
  return 1;
}

// The colours are read when painting: repainting shows the new scheme.
LRESULT FormWindow::OnSysColorChange() {
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
  return 0;
}

// Closing the main form ends the message loop; the window stays until the form goes.
LRESULT FormWindow::OnClose() {
  ShowWindow(window_, SW_HIDE);
  if (Application->MainForm() == &form_) Application->Terminate();
  return 0;
}

// The control that had the focus gets it back when the form is activated again.
LRESULT FormWindow::OnActivate(WPARAM wParam) {
  if (LOWORD(wParam) == WA_INACTIVE) {
    HWND focus = GetFocus();
    if (focus != nullptr && GetParent(focus) == window_) lastFocus_ = focus;
  } else if (lastFocus_ != nullptr && IsWindow(lastFocus_)) {
    SetFocus(lastFocus_);
  } else {
    FocusFirst();
  }
  return 0;
}

LRESULT FormWindow::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      return OnCommand(wParam, lParam);
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
      return OnCtlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_ERASEBKGND:
      return OnEraseBackground(reinterpret_cast<HDC>(wParam));
    case WM_CLOSE:
      return OnClose();
    case WM_ACTIVATE:
      return OnActivate(wParam);
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_SYSCOLORCHANGE:
      return OnSysColorChange();
    default:
      return DefWindowProcW(window_, message, wParam, lParam);
  }
}

// Errors never cross the system's frames: one escaping a handler is shown and the
// window goes on.
LRESULT CALLBACK FormWindow::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<FormWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  try {
    return self->Dispatch(message, wParam, lParam);
  } catch (...) {
    Application->HandleException();
    return 0;
  }
}

bool PreTranslateFormMessage(MSG& message) {
  HWND root = GetAncestor(message.hwnd, GA_ROOT);
  const auto found = FormWindows().find(root);
  return found != FormWindows().end() && found->second->PreTranslate(message);
}

}  // namespace vcl::win32
