// Making and destroying a form's window and its controls' windows, and the fonts and
// brushes they are drawn with.
#include "FormWindow.h"

#include "Rules.h"

namespace vcl::win32 {

std::map<HWND, FormWindow*>& FormWindows() {
  static std::map<HWND, FormWindow*> forms;
  return forms;
}

FormWindow::~FormWindow() {
  if (window_ != nullptr) {
    FormWindows().erase(window_);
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

void FormWindow::RegisterWindowClass(const std::wstring& className) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  if (GetClassInfoExW(instance, className.c_str(), &windowClass)) return;
  windowClass = WNDCLASSEXW{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = Proc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
  windowClass.lpszClassName = className.c_str();
  if (!RegisterClassExW(&windowClass))
    throw Exception("Cannot register the window class " + form_.ClassName());
}

void FormWindow::Create(HWND owner) {
  RegisterWindowClass(Wide(form_.ClassName()));
  Rescale();
  const WindowParams params = form_.CreateParams();
  RECT outer{0, 0, form_.ClientWidth(), form_.ClientHeight()};
  AdjustWindowRectEx(&outer, params.style, FALSE, params.exStyle);
  window_ = CreateWindowExW(params.exStyle, params.windowClass.c_str(), Wide(params.text).c_str(),
                            params.style, form_.Left(), form_.Top(), outer.right - outer.left,
                            outer.bottom - outer.top, owner, nullptr, GetModuleHandleW(nullptr), this);
  if (window_ == nullptr) throw Exception("Cannot create the window of " + form_.Name);
  FormWindows()[window_] = this;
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

// Each control says what its window is made with (TControl::CreateParams).
void FormWindow::CreateChild(TControl& control, int id) {
  const WindowParams params = control.CreateParams();
  HWND child =
      CreateWindowExW(params.exStyle, params.windowClass.c_str(), Wide(params.text).c_str(), params.style,
                      control.Left(), control.Top(), control.Width(), control.Height(), window_,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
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

void CreateFormWindow(TForm& form, HWND owner) {
  auto window = std::make_unique<FormWindow>(form);
  FormWindow& created = *window;
  form.AttachWindow(std::move(window));  // destroyed with the form, also if Create fails
  created.Create(owner);
}

void ShowFormWindow(TForm& form) {
  if (auto* window = dynamic_cast<FormWindow*>(form.Window())) window->Show();
}

}  // namespace vcl::win32
