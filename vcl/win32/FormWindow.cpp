// The window of a form: created from the form's properties, with one window procedure
// that routes each message to a small handler. The FormWindow object reaches its window
// through WM_NCCREATE's create parameters and is owned by the form.
#include <map>
#include <vector>

#include "Rules.h"
#include "Styles.h"
#include "Win32.h"

namespace vcl::win32 {
namespace {

class FormWindow : public TObject {
 public:
  explicit FormWindow(TForm& form) : form_(form) {}
  ~FormWindow() override;

  void Create(HWND owner);
  void Show();
  bool PreTranslate(MSG& message);

  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnCommand(WPARAM wParam, LPARAM lParam);
  LRESULT OnCtlColor(HDC dc, HWND child);
  LRESULT OnEraseBackground(HDC dc);
  LRESULT OnClose();
  LRESULT OnActivate(WPARAM wParam);
  LRESULT OnSysColorChange();

  void Rescale();
  void CreateChild(TControl& control, int id);
  void ApplyClientSize();
  HFONT FontFor(const TFont& font);
  HBRUSH BrushFor(TColor color);
  TControl* ControlOf(HWND child) const;
  void FocusFirst();

  TForm& form_;
  HWND window_ = nullptr;
  HWND lastFocus_ = nullptr;
  std::vector<std::pair<TFont, HFONT>> fonts_;
  std::map<TColor, HBRUSH> brushes_;
};

std::map<HWND, FormWindow*>& Forms() {
  static std::map<HWND, FormWindow*> forms;
  return forms;
}

FormWindow::~FormWindow() {
  if (window_ != nullptr) {
    Forms().erase(window_);
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);  // no more messages reach this object
    DestroyWindow(window_);
  }
  for (TControl* control : form_.Controls()) control->SetHandle(nullptr);
  form_.SetHandle(nullptr);
  for (auto& [font, handle] : fonts_) DeleteObject(handle);
  for (auto& [color, brush] : brushes_) DeleteObject(brush);
}

HFONT FormWindow::FontFor(const TFont& font) {
  for (auto& [known, handle] : fonts_)
    if (known == font) return handle;
  fonts_.emplace_back(font, MakeFont(font));
  return fonts_.back().second;
}

// A system colour's brush is the system's own, which follows the colour scheme; only
// RGB colours get brushes of the window's own.
HBRUSH FormWindow::BrushFor(TColor color) {
  if (IsSystemColor(color)) return GetSysColorBrush(SystemColorIndex(color));
  auto found = brushes_.find(color);
  if (found == brushes_.end()) found = brushes_.emplace(color, CreateSolidBrush(ColorRef(color))).first;
  return found->second;
}

TControl* FormWindow::ControlOf(HWND child) const {
  for (TControl* control : form_.Controls())
    if (control->Handle() == child) return control;
  return nullptr;
}

// The font is scaled to the screen's resolution first; then, when its digit 0 is not as
// high as the form was made for, every size is scaled by the measured height. Labels
// then grow to their text, which need not scale as the digit does.
void FormWindow::Rescale() {
  HDC screen = GetDC(nullptr);
  const int screenPpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  ScaleFontsToScreen(form_, screenPpi);
  RescaleForm(form_, DigitHeight(FontFor(form_.Font())));
  for (TControl* control : form_.Controls())
    if (auto* label = dynamic_cast<TLabel*>(control)) {
      const SIZE text = TextExtent(FontFor(label->EffectiveFont()), Wide(label->Caption()));
      FitLabelToText(*label, text.cx, text.cy);
    }
}

void FormWindow::Create(HWND owner) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  const std::wstring className = Wide(form_.ClassName());
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  if (!GetClassInfoExW(instance, className.c_str(), &windowClass)) {
    windowClass = WNDCLASSEXW{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = Proc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
    windowClass.lpszClassName = className.c_str();
    if (!RegisterClassExW(&windowClass)) throw Exception("Cannot register the window class " + form_.ClassName());
  }
  Rescale();
  const FormStyles styles = StylesOf(form_);
  RECT outer{0, 0, form_.ClientWidth(), form_.ClientHeight()};
  AdjustWindowRectEx(&outer, styles.style, FALSE, styles.exStyle);
  window_ = CreateWindowExW(styles.exStyle, className.c_str(), Wide(form_.Caption()).c_str(), styles.style,
                            form_.Left(), form_.Top(), outer.right - outer.left, outer.bottom - outer.top, owner,
                            nullptr, instance, this);
  if (window_ == nullptr) throw Exception("Cannot create the window of " + form_.Name);
  Forms()[window_] = this;
  form_.SetHandle(window_);
  ApplyClientSize();
  int id = 1;
  for (TControl* control : form_.Controls()) CreateChild(*control, id++);
}

// The frame the system draws may differ from what AdjustWindowRectEx predicts: correct
// the outer size until the client area is the one asked for.
void FormWindow::ApplyClientSize() {
  RECT client{};
  RECT outer{};
  GetClientRect(window_, &client);
  GetWindowRect(window_, &outer);
  const int dx = form_.ClientWidth() - (client.right - client.left);
  const int dy = form_.ClientHeight() - (client.bottom - client.top);
  if (dx != 0 || dy != 0)
    SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left + dx, outer.bottom - outer.top + dy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FormWindow::CreateChild(TControl& control, int id) {
  const ChildClass kind = ChildClassOf(control);
  std::string text = control.Caption();
  if (auto* memo = dynamic_cast<TMemo*>(&control)) text = memo->Lines().Text();
  HWND child = CreateWindowExW(kind.exStyle, kind.windowClass, Wide(text).c_str(), kind.style, control.Left(),
                               control.Top(), control.Width(), control.Height(), window_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                               nullptr);
  if (child == nullptr) throw Exception("Cannot create the window of " + form_.Name + "." + control.Name);
  control.SetHandle(child);
  SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(control.EffectiveFont())), FALSE);
}

void FormWindow::FocusFirst() {
  const std::vector<TWinControl*> tabList = form_.TabList();
  if (!tabList.empty()) SetFocus(static_cast<HWND>(tabList.front()->Handle()));
}

void FormWindow::Show() {
  ShowWindow(window_, SW_SHOW);
  SetForegroundWindow(window_);
  SetActiveWindow(window_);
  FocusFirst();
}

// Tab and Shift+Tab move through the tab list; Enter presses the focused button (Space
// is the button's own).
bool FormWindow::PreTranslate(MSG& message) {
  if (message.message != WM_KEYDOWN) return false;
  if (message.hwnd != window_ && GetParent(message.hwnd) != window_) return false;
  if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
  if (message.wParam == VK_TAB) {
    const std::vector<TWinControl*> tabList = form_.TabList();
    if (tabList.empty()) return true;
    std::size_t current = tabList.size();
    for (std::size_t i = 0; i < tabList.size(); ++i)
      if (tabList[i]->Handle() == GetFocus()) current = i;
    const std::size_t next = NextInTabOrder(current, tabList.size(), GetKeyState(VK_SHIFT) < 0);
    SetFocus(static_cast<HWND>(tabList[next]->Handle()));
    return true;
  }
  if (message.wParam == VK_RETURN) {
    if (auto* button = dynamic_cast<TButton*>(ControlOf(GetFocus()))) {
      try {
        button->Click();
      } catch (...) {
        Application->HandleException();
      }
      return true;
    }
  }
  return false;
}

LRESULT FormWindow::OnCommand(WPARAM wParam, LPARAM lParam) {
  HWND child = reinterpret_cast<HWND>(lParam);
  TControl* control = child != nullptr ? ControlOf(child) : nullptr;
  if (control == nullptr) return 0;
  switch (HIWORD(wParam)) {
    case BN_CLICKED:
      if (auto* button = dynamic_cast<TButton*>(control)) button->Click();
      break;
    case EN_SETFOCUS:
      if (auto* memo = dynamic_cast<TMemo*>(control)) InputMethodEnter(memo->ImeName);
      break;
    case EN_KILLFOCUS:
      if (auto* memo = dynamic_cast<TMemo*>(control)) InputMethodExit(memo->ImeName);
      break;
  }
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

}  // namespace

void CreateFormWindow(TForm& form, HWND owner) {
  auto window = std::make_unique<FormWindow>(form);
  FormWindow& created = *window;
  form.AttachWindow(std::move(window));  // destroyed with the form, also if Create fails
  created.Create(owner);
}

void ShowFormWindow(TForm& form) {
  if (auto* window = dynamic_cast<FormWindow*>(form.Window())) window->Show();
}

bool PreTranslateFormMessage(MSG& message) {
  HWND root = GetAncestor(message.hwnd, GA_ROOT);
  const auto found = Forms().find(root);
  return found != Forms().end() && found->second->PreTranslate(message);
}

}  // namespace vcl::win32
