// Drives a desktop program from outside its process, as a user would: starts it, finds
// its windows, clicks, fills the system's file dialogs and reads its message boxes.
// Every wait has a deadline, so a window that never comes (or never goes) fails the test
// instead of hanging it. Text is UTF-8 in this interface.
#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "WindowsText.h"

namespace gui {

using namespace std::chrono_literals;

// How long any one step of the user interface may take before the test gives up.
inline constexpr std::chrono::milliseconds kDeadline = 10s;

// Polls condition every 10 ms until it holds (true) or the timeout passes (false).
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kDeadline);

// The Windows form of a path; a Unix path such as /work/x is reached as Z:\work\x.
std::wstring WindowsPath(const std::string& path);

// Facts about a window, read without blocking on a hung owner.
std::string ClassName(HWND window);
std::string Text(HWND window);  // WM_GETTEXT, so it also reads edit controls of other processes
RECT ClientRectOnScreen(HWND window);
RECT RectInParent(HWND child);  // the child's window rectangle in its parent's client coordinates

// The visible child windows of window (all descendants), in z order.
std::vector<HWND> Children(HWND window);
HWND FindChild(HWND window, const std::function<bool(HWND)>& match);

// A program started for a test. The destructor ends it if it still runs.
class Process {
 public:
  Process(const std::wstring& program, const std::wstring& workingFolder);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  DWORD Id() const { return id_; }
  bool Running() const;
  // The exit code once the process has ended within the timeout.
  std::optional<DWORD> WaitForExit(std::chrono::milliseconds timeout = kDeadline) const;
  void Kill();

  // All top-level windows of the process (shown or not).
  std::vector<HWND> TopWindows() const;
  // The visible top-level windows of the process.
  std::vector<HWND> VisibleWindows() const;
  // The first visible top-level window that matches, once one exists; nullptr at the deadline.
  HWND WaitForWindow(const std::function<bool(HWND)>& match, std::chrono::milliseconds timeout = kDeadline) const;

 private:
  HANDLE process_ = nullptr;
  DWORD id_ = 0;
};

// A dialog of the class #32770.
bool IsDialog(HWND window);
// The explorer-style open or save dialog: a dialog with the name box cmb13.
bool IsFileDialog(HWND window);
HWND NameBox(HWND fileDialog);
// Types text into the name box of a file dialog.
bool SetName(HWND fileDialog, const std::string& name);
std::string Name(HWND fileDialog);
// A message box, the system's or one drawn by the program: a window with the static text
// 0xFFFF (the id the system's message box gives its text) and no name box.
bool IsMessageBox(HWND window);
std::string MessageText(HWND box);
// Presses the dialog's button id (IDOK, IDCANCEL, IDYES, ...) as a click would.
void Press(HWND dialog, int id);
// Clicks a push button without waiting for what the click opens.
void Click(HWND button);
// Presses and releases a key on the keyboard (sent to the window with the focus).
void Key(WORD virtualKey);
// Moves the mouse to the middle of window and clicks it with the left or right button.
void MouseClick(HWND window, bool rightButton = false);
// The window that has the keyboard focus in the thread that owns window.
HWND Focus(HWND window);

// Waits until window is gone (destroyed or hidden).
bool WaitGone(HWND window, std::chrono::milliseconds timeout = kDeadline);

// The whole screen as a BMP file; useful only with a display driver that draws.
bool SaveScreen(const std::filesystem::path& file);

}  // namespace gui
