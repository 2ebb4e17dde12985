// The program on a Wine desktop with a task bar (the desktop named "shell", drawn on a
// virtual X display: cmake/wine-shell-run), as a user meets it there: its button in the
// task bar, clicked with the mouse, and the keyboard afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "AppSession.h"
#include "IconProbe.h"

namespace {

using namespace std::chrono_literals;

// How long the task bar is given to act on a click (it runs in another process).
constexpr auto kSettle = 700ms;

HWND FindTaskBar() { return FindWindowW(L"Shell_TrayWnd", nullptr); }

// The task bar's button for window: a child button whose id is the window's handle.
HWND TaskBarButton(HWND window) {
  HWND bar = FindTaskBar();
  if (bar == nullptr) return nullptr;
  return gui::FindChild(bar, [window](HWND child) {
    return gui::ClassName(child) == "Button" &&
           GetWindowLongPtrW(child, GWLP_ID) == static_cast<LONG_PTR>(reinterpret_cast<UINT_PTR>(window));
  });
}

// The icons of another process's window, read inside that process (IconProbe.h).
std::optional<probe::Report> ReadIcons(HWND window) {
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(probe::Report),
                                      probe::kReportName);
  void* view =
      mapping != nullptr ? MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(probe::Report)) : nullptr;
  auto* report = static_cast<probe::Report*>(view);
  HMODULE dll = LoadLibraryW(gui::WindowsPath(ICON_PROBE_DLL).c_str());
  auto hook = dll != nullptr
                  ? reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(dll, "ProbeHook")))
                  : nullptr;
  HHOOK installed =
      hook != nullptr && report != nullptr
          ? SetWindowsHookExW(WH_GETMESSAGE, hook, dll, GetWindowThreadProcessId(window, nullptr))
          : nullptr;
  std::optional<probe::Report> result;
  if (installed != nullptr) {
    PostMessageW(window, RegisterWindowMessageW(probe::kProbeMessage), 0, 0);
    if (gui::WaitUntil([&] { return InterlockedCompareExchange(&report->done, 0, 0) != 0; }))
      result = *report;
    UnhookWindowsHookEx(installed);
  }
  if (dll != nullptr) FreeLibrary(dll);
  if (view != nullptr) UnmapViewOfFile(view);
  if (mapping != nullptr) CloseHandle(mapping);
  return result;
}

class TaskBar : public app::Session {
 protected:
  void SetUp() override {
    // The desktop's process makes the task bar just after the desktop itself.
    ASSERT_TRUE(gui::WaitUntil([] { return FindTaskBar() != nullptr; }))
        << "no task bar: this test needs the Wine desktop \"shell\"";
    Session::SetUp();
    if (HasFatalFailure()) return;
    for (HWND window : process_->TopWindows())
      if (gui::ClassName(window) == "TApplication") application_ = window;
    ASSERT_NE(application_, nullptr) << "no application window";
    ASSERT_TRUE(gui::WaitUntil([&] { return (taskButton_ = TaskBarButton(application_)) != nullptr; }))
        << "no task-bar button for the application window";
    ASSERT_TRUE(gui::WaitUntil([&] { return Ready(); }))
        << "the window did not come up active with the button focused";
    Shoot("started");
  }

  // The window is the active one and its start button has the keyboard focus.
  bool Ready() const {
    return IsWindowVisible(main_) && IsWindowEnabled(main_) && GetForegroundWindow() == main_ &&
           gui::Focus(main_) == button_;
  }

  // A click on the task-bar button, and the time the task bar needs to act on it.
  void ClickTaskBarButton(bool rightButton = false) const {
    gui::MouseClick(taskButton_, rightButton);
    Sleep(static_cast<DWORD>(std::chrono::milliseconds(kSettle).count()));
  }

  // Enter opens the source picker; it is cancelled again.
  void EnterOpensThePicker(const char* when) {
    SCOPED_TRACE(when);
    gui::Key(VK_RETURN);
    HWND picker = WaitPicker();
    ASSERT_NE(picker, nullptr) << "Enter opened no picker";
    Shoot(when);
    Cancel(picker);
    EXPECT_TRUE(gui::WaitUntil([&] { return Ready(); })) << "the window is not active again after the picker";
  }

  // A picture of the screen for a person to look at, when VELMORAN_SCREENSHOTS names a folder.
  void Shoot(const std::string& name) const {
    const char* folder = std::getenv("VELMORAN_SCREENSHOTS");
    if (folder == nullptr || *folder == '\0') return;
    Sleep(400);  // let the windows finish painting
    gui::SaveScreen(std::filesystem::path(folder) / (name + ".bmp"));
  }

  HWND application_ = nullptr;
  HWND taskButton_ = nullptr;
};

// The task bar shows the application window's title; that window carries the program's
// icon in both sizes, as its own and as its class's.
TEST_F(TaskBar, TheButtonStandsForTheProgramWithItsTitleAndIcons) {
  EXPECT_EQ(gui::Text(application_), app::kTitle);
  EXPECT_TRUE(IsWindowVisible(taskButton_));
  const auto report = ReadIcons(application_);
  ASSERT_TRUE(report.has_value()) << "the icon probe did not answer from inside the program";
  const std::pair<const char*, int> kinds[] = {{"large", SM_CXICON}, {"small", SM_CXSMICON}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(kinds[i].first);
    const probe::IconFacts& icon = report->icons[i];
    const int size = GetSystemMetrics(kinds[i].second);
    EXPECT_EQ(icon.width, size) << "WM_GETICON";
    EXPECT_EQ(icon.classWidth, size) << "the class's icon";
    EXPECT_TRUE(icon.classIsTheSame);
    EXPECT_TRUE(icon.programPicture) << "not the picture of MAINICON";
    EXPECT_FALSE(icon.defaultPicture);
  }
}

// Clicking the button of the program that is already active leaves it active, with the
// focus where it was: Enter presses the start button. Repeated clicks change nothing.
TEST_F(TaskBar, ClickingTheButtonOfTheActiveProgramKeepsItsFocus) {
  for (const char* click : {"first click", "second click", "third click"}) {
    SCOPED_TRACE(click);
    ClickTaskBarButton();
    EXPECT_TRUE(gui::WaitUntil([&] { return Ready(); }, 3s))
        << "after the click the active window is \"" << gui::Text(GetForegroundWindow())
        << "\", the focus is on \"" << gui::Text(gui::Focus(main_)) << "\"";
    EnterOpensThePicker(click);
    if (HasFatalFailure()) return;
  }
}

// While the source picker is open, a click on the button brings the picker to the front
// with the keyboard: Escape cancels it.
TEST_F(TaskBar, ClickingTheButtonWhileThePickerIsOpenKeepsThePickerActive) {
  gui::Key(VK_RETURN);
  HWND picker = WaitPicker();
  ASSERT_NE(picker, nullptr) << "Enter opened no picker";
  ClickTaskBarButton();
  EXPECT_TRUE(gui::WaitUntil([&] { return GetForegroundWindow() == picker; }, 3s))
      << "after the click the active window is \"" << gui::Text(GetForegroundWindow()) << "\"";
  gui::Key(VK_ESCAPE);
  EXPECT_TRUE(gui::WaitGone(picker)) << "Escape did not cancel the picker";
  if (IsWindowVisible(picker)) Cancel(picker);
  EXPECT_TRUE(gui::WaitUntil([&] { return Ready(); })) << "the window is not active again after the picker";
}

// The button's menu minimises the program, which hides its window; a click on the button
// restores it, active, with the focus on the start button again.
TEST_F(TaskBar, MinimisedFromTheButtonsMenuAndRestoredByAClick) {
  ClickTaskBarButton(true);
  HWND menu = process_->WaitForWindow([](HWND w) { return gui::ClassName(w) == "#32768"; });
  ASSERT_NE(menu, nullptr) << "no menu on the task-bar button";
  Shoot("menu");
  gui::Key('N');  // Mi&nimize
  ASSERT_TRUE(gui::WaitUntil([&] { return IsIconic(application_) && !IsWindowVisible(main_); }))
      << "not minimised: the window is " << (IsWindowVisible(main_) ? "shown" : "hidden");
  Shoot("minimised");
  ClickTaskBarButton();
  EXPECT_TRUE(gui::WaitUntil([&] { return !IsIconic(application_) && Ready(); }))
      << "not restored, or the window is not active with the button focused";
  EnterOpensThePicker("restored");
}

}  // namespace
