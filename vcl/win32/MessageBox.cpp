// ShowMessage: the layer's own modal box. Its text is in a static control (id 0xFFFF,
// as in the system's message box) so that screen readers and tests can read it.
#include "Rules.h"
#include "Win32.h"

namespace vcl::win32 {
namespace {

constexpr wchar_t kMessageClass[] = L"TMessageForm";
constexpr int kTextId = 0xFFFF;
// Measured and drawn with the same rules, so the static control wraps where measured.
constexpr UINT kTextFormat = DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_EDITCONTROL;

struct MessageBoxState {
  bool done = false;
};

LRESULT CALLBACK MessageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* state = reinterpret_cast<MessageBoxState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_COMMAND:
      if (state != nullptr && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) state->done = true;
      return 0;
    case WM_CLOSE:
      if (state != nullptr) state->done = true;
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

void RegisterMessageClass() {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  if (GetClassInfoExW(instance, kMessageClass, &windowClass)) return;
  windowClass.lpfnWndProc = MessageProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kMessageClass;
  RegisterClassExW(&windowClass);
}

HFONT MessageFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  return CreateFontIndirectW(&metrics.lfMessageFont);
}

struct Measure {
  SIZE text;
  int baseUnitX;
  int baseUnitY;
};

Measure MeasureText(HFONT font, const std::wstring& text, int wrapWidth) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  static const wchar_t alphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE letters{};
  GetTextExtentPoint32W(dc, alphabet, 52, &letters);
  RECT bounds{0, 0, wrapWidth, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &bounds, kTextFormat | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return {{bounds.right - bounds.left, bounds.bottom - bounds.top}, (letters.cx / 26 + 1) / 2,
          metrics.tmHeight};
}

bool IsInside(HWND box, HWND window) { return window == box || IsChild(box, window); }

// The box's windows, made and laid out; hidden until the modal loop shows it.
struct MessageWindows {
  HWND box;
  HWND button;
  HFONT font;
};

HWND CreateBoxChild(HWND box, const wchar_t* windowClass, const std::wstring& text, DWORD style,
                    const vcl::Rect& place, int id, HFONT font) {
  HWND child =
      CreateWindowExW(0, windowClass, text.c_str(), WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                      place.width, place.height, box, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                      GetModuleHandleW(nullptr), nullptr);
  SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return child;
}

// The text wraps at a width that depends on the screen; the box is centred on the screen.
MessageWindows LayOutMessageBox(const std::wstring& text, HWND owner, MessageBoxState& state) {
  HFONT font = MessageFont();
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  const Measure measure = MeasureText(font, text, vcl::MessageWrapWidth(screenWidth));
  const vcl::MessageLayout layout =
      vcl::LayoutMessage(measure.text.cx, measure.text.cy, measure.baseUnitX, measure.baseUnitY);
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | DS_MODALFRAME;
  const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
  RECT outer{0, 0, layout.clientWidth, layout.clientHeight};
  AdjustWindowRectEx(&outer, style, FALSE, exStyle);
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  const std::wstring title = Wide(Application != nullptr ? Application->Title : std::string());
  HWND box = CreateWindowExW(exStyle, kMessageClass, title.c_str(), style, vcl::CentreOn(screenWidth, width),
                             vcl::CentreOn(screenHeight, height), width, height, owner, nullptr,
                             GetModuleHandleW(nullptr), &state);
  if (box == nullptr) {
    DeleteObject(font);
    throw Exception("Cannot create the message box");
  }
  CreateBoxChild(box, L"STATIC", text, SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, layout.text, kTextId, font);
  HWND button =
      CreateBoxChild(box, L"BUTTON", L"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, layout.button, IDOK, font);
  return {box, button, font};
}

// Dispatches messages until the box is dismissed (OK, Enter, Escape, closing it); true
// when WM_QUIT came instead, whose exit code is then in quitCode.
bool RunModalLoop(HWND box, MessageBoxState& state, int& quitCode) {
  MSG message;
  while (!state.done) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      quitCode = static_cast<int>(message.wParam);
      return got == 0;
    }
    if (message.message == WM_KEYDOWN && IsInside(box, message.hwnd) &&
        (message.wParam == VK_RETURN || message.wParam == VK_ESCAPE)) {
      state.done = true;
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return false;
}

}  // namespace
}  // namespace vcl::win32

// Modal: the owner takes no input until the box is dismissed.
void ShowMessage(const std::string& text) {
  using namespace vcl::win32;
  RegisterMessageClass();
  HWND owner = ModalOwner();
  MessageBoxState state;
  const MessageWindows windows = LayOutMessageBox(Wide(text), owner, state);
  const bool ownerWasEnabled = owner != nullptr && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  ShowWindow(windows.box, SW_SHOW);
  SetForegroundWindow(windows.box);
  SetFocus(windows.button);
  int quitCode = 0;
  const bool quit = RunModalLoop(windows.box, state, quitCode);
  if (ownerWasEnabled) EnableWindow(owner, TRUE);
  DestroyWindow(windows.box);
  DeleteObject(windows.font);
  if (owner != nullptr) SetActiveWindow(owner);
  if (quit) PostQuitMessage(quitCode);  // the loop outside must see it too
}
