// The application object: its own zero-size window that stands for the program in the
// task bar and owns the main form, the message loop and the exception box.
#include "FormLoader.h"
#include "Rules.h"
#include "Win32.h"

namespace {

using namespace vcl::win32;

constexpr wchar_t kApplicationClass[] = L"TApplication";

// The program's icon at a size the system shows: large (SM_CXICON: Alt+Tab) or small
// (SM_CXSMICON: the task-bar button). Loaded once and kept for the program's life.
HICON ProgramIcon(int widthMetric, int heightMetric) {
  const int width = GetSystemMetrics(widthMetric);
  const int height = GetSystemMetrics(heightMetric);
  HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON, width, height, 0);
  if (icon == nullptr)
    icon = LoadImageW(nullptr, MAKEINTRESOURCEW(32512) /* IDI_APPLICATION */, IMAGE_ICON, width, height,
                      LR_SHARED);
  return static_cast<HICON>(icon);
}

HICON LargeIcon() {
  static const HICON icon = ProgramIcon(SM_CXICON, SM_CYICON);
  return icon;
}

HICON SmallIcon() {
  static const HICON icon = ProgramIcon(SM_CXSMICON, SM_CYSMICON);
  return icon;
}

HWND MainFormWindow() {
  TForm* form = Application != nullptr ? Application->MainForm() : nullptr;
  return form != nullptr ? static_cast<HWND>(form->Handle()) : nullptr;
}

// Minimising the program from its task-bar button hides the main form; restoring shows
// it again. Log-off and shut-down are not objected to.
LRESULT OnSysCommand(HWND window, WPARAM command, LPARAM lParam) {
  HWND main = MainFormWindow();
  switch (command & 0xFFF0) {
    case SC_MINIMIZE:
      if (main != nullptr) ShowWindow(main, SW_HIDE);
      return DefWindowProcW(window, WM_SYSCOMMAND, command, lParam);
    case SC_RESTORE: {
      const LRESULT result = DefWindowProcW(window, WM_SYSCOMMAND, command, lParam);
      if (main != nullptr) {
        ShowWindow(main, SW_SHOW);
        SetForegroundWindow(main);
      }
      return result;
    }
    default:
      return DefWindowProcW(window, WM_SYSCOMMAND, command, lParam);
  }
}

// The window that takes the activation the application's window is given: the box or
// dialog the main form has open, else the main form; none while the form is hidden.
HWND ActivationTarget() {
  HWND main = MainFormWindow();
  if (main == nullptr || !IsWindowVisible(main)) return nullptr;
  HWND popup = GetLastActivePopup(main);
  if (popup != nullptr && popup != main && IsWindowVisible(popup) && IsWindowEnabled(popup)) return popup;
  return IsWindowEnabled(main) ? main : nullptr;
}

// The application's window only stands for the program in the task bar; activated from
// there, it passes the activation on, and the form gives the focus back to its control.
LRESULT OnActivate(HWND window, WPARAM wParam, LPARAM lParam) {
  const bool activated = LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0;
  HWND target = activated ? ActivationTarget() : nullptr;
  if (target == nullptr) return DefWindowProcW(window, WM_ACTIVATE, wParam, lParam);
  SetActiveWindow(target);
  return 0;
}

// The task-bar button's Close closes the main form, which ends the program.
LRESULT OnClose() {
  if (HWND main = MainFormWindow()) {
    PostMessageW(main, WM_CLOSE, 0, 0);
  } else {
    Application->Terminate();
  }
  return 0;
}

LRESULT CALLBACK ApplicationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SYSCOMMAND:
      return OnSysCommand(window, wParam, lParam);
    case WM_ACTIVATE:
      return OnActivate(window, wParam, lParam);
    case WM_CLOSE:
      return OnClose();
    case WM_QUERYENDSESSION:
      return TRUE;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

HWND CreateApplicationWindow(const std::string& title) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = ApplicationProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LargeIcon();
  windowClass.hIconSm = SmallIcon();
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
  windowClass.lpszClassName = kApplicationClass;
  RegisterClassExW(&windowClass);
  const int x = GetSystemMetrics(SM_CXSCREEN) / 2;
  const int y = GetSystemMetrics(SM_CYSCREEN) / 2;
  return CreateWindowExW(0, kApplicationClass, Wide(title).c_str(),
                         WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, x, y, 0,
                         0, nullptr, nullptr, instance, nullptr);
}

std::string ProgramPath() {
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(length);
  return Narrow(path);
}

// Made before any code of the program runs, as the framework's application object is.
TApplication applicationObject;

}  // namespace

TApplication* Application = &applicationObject;

TApplication::TApplication() : TComponent(nullptr) {
  Title = vcl::ApplicationTitle(ProgramPath());
  CaptureStartupLayout();
  handle_ = CreateApplicationWindow(Title);
  if (handle_ != nullptr) {
    SendMessageW(static_cast<HWND>(handle_), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(LargeIcon()));
    SendMessageW(static_cast<HWND>(handle_), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(SmallIcon()));
  }
}

// The forms go first (TComponent's destructor would take them too late for the window).
TApplication::~TApplication() {
  while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
  if (handle_ != nullptr) DestroyWindow(static_cast<HWND>(handle_));
}

std::string TApplication::ClassName() const { return "TApplication"; }

void TApplication::Initialize() {
  if (InitProc) InitProc();
}

void TApplication::FormCreated(TForm& form) {
  const std::string resource = form.ClassName();
  std::string name;
  for (char c : resource) name += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  TFormLoader::Load(form, FormResource(name));
  CreateFormWindow(form, static_cast<HWND>(handle_));
  if (mainForm_ == nullptr) mainForm_ = &form;
}

// The loop ends on WM_QUIT, which it takes from the queue: one left there would end the
// next modal loop at once.
void TApplication::Run() {
  if (mainForm_ == nullptr) return;
  HWND window = static_cast<HWND>(handle_);
  SetWindowTextW(window, Wide(Title).c_str());
  ShowWindow(window, SW_SHOWNOACTIVATE);
  ShowFormWindow(*mainForm_);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (PreTranslateFormMessage(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  ShowWindow(window, SW_HIDE);
}

void TApplication::Terminate() {
  PostQuitMessage(0);
}

void TApplication::ShowException(const Exception& error) {
  const std::wstring text = Wide(vcl::ExceptionText(error.Message()));
  MessageBoxW(ModalOwner(), text.c_str(), Wide(Title).c_str(), MB_OK | MB_ICONERROR);
}

void TApplication::HandleException() {
  try {
    throw;
  } catch (const Exception& error) {
    ShowException(error);
  } catch (const std::exception& error) {
    ShowException(Exception(error.what()));
  } catch (...) {
    ShowException(Exception(""));
  }
}

int RunEntry(const std::function<void()>& steps) {
  try {
    steps();
  } catch (Exception& e) {
    Application->ShowException(e);
  } catch (...) {
    try {
      throw Exception("");
    } catch (Exception& e) {
      Application->ShowException(e);
    }
  }
  return 0;
}

TForm* TApplication::MainForm() const { return mainForm_; }

void* TApplication::Handle() const { return handle_; }

void TApplication::Notification(TComponent* component, TOperation operation) {
  if (operation == TOperation::opRemove && component == mainForm_) mainForm_ = nullptr;
}

namespace vcl::win32 {

HWND ModalOwner() {
  HWND active = GetActiveWindow();
  if (active != nullptr && IsWindowEnabled(active)) return active;
  HWND main = MainFormWindow();
  if (main != nullptr && IsWindowVisible(main)) return main;
  return Application != nullptr ? static_cast<HWND>(Application->Handle()) : nullptr;
}

}  // namespace vcl::win32
