/*
 * Starts a program as a child process, finds its visible top-level windows by process id, and
 * inspects and drives them. Dialogs are recognised by the "#32770" class and by control ids. Text
 * is read and set through SendMessageTimeoutW, so a hung target cannot stall a test. Input goes in
 * as posted messages or as synthetic keyboard and mouse events. WaitForWindow and WaitGone poll
 * through WaitUntil every 10 ms, and SaveScreen writes the whole screen to a BMP file.
 */
#include "GuiDriver.h"

#include <cstdint>
#include <fstream>
#include <thread>

namespace gui {

namespace {

constexpr int kNameBoxId = 0x47C;     // cmb13
constexpr int kMessageTextId = 0xFFFF;  // the static text of a message box
// Upper bound for each sent message; SMTO_ABORTIFHUNG makes the call give up earlier on a window
// that has stopped responding.
constexpr UINT kSendTimeoutMs = 2000;

// Passed through the LPARAM of EnumWindows, which has no other way to carry state into the
// callback.
struct WindowSearch {
  DWORD processId;
  std::vector<HWND> windows;
};

// Returns TRUE to keep the enumeration going over every top-level window; only windows owned by
// processId are kept.
BOOL CALLBACK CollectProcessWindow(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<WindowSearch*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->processId) search->windows.push_back(window);
  return TRUE;
}

// EnumChildWindows also visits grandchildren, so the result holds every visible descendant, not
// just direct children.
BOOL CALLBACK CollectChild(HWND window, LPARAM parameter) {
  auto* children = reinterpret_cast<std::vector<HWND>*>(parameter);
  if (IsWindowVisible(window)) children->push_back(window);
  return TRUE;
}

}  // namespace

// The condition is tested before the deadline, so a zero timeout still checks it once.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
}

// A path starting with '/' is treated as a Linux path shown on drive Z:, so "/tmp/a" becomes
// "Z:\tmp\a".
std::wstring WindowsPath(const std::string& path) {
  std::wstring result = Wide(path);
  if (!result.empty() && result.front() == L'/') result = L"Z:" + result;
  for (auto& c : result)
    if (c == L'/') c = L'\\';
  return result;
}

std::string ClassName(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return Narrow(name);
}

std::string Text(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &length)) return {};
  // One extra character for the terminating null. The count WM_GETTEXT reports leaves the null
  // out, so the resize below drops it.
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                           kSendTimeoutMs, &copied))
    return {};
  text.resize(copied);
  return Narrow(text);
}

RECT ClientRectOnScreen(HWND window) {
  RECT rect{};
  GetClientRect(window, &rect);
  // The RECT is treated as two POINTs, so both corners are mapped from client to screen
  // coordinates.
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

RECT RectInParent(HWND child) {
  RECT rect{};
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

std::vector<HWND> Children(HWND window) {
  std::vector<HWND> children;
  EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&children));
  return children;
}

HWND FindChild(HWND window, const std::function<bool(HWND)>& match) {
  for (HWND child : Children(window))
    if (match(child)) return child;
  return nullptr;
}

Process::Process(const std::wstring& program, const std::wstring& workingFolder) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // The program path is quoted so a path with spaces stays one argument. CreateProcessW may modify
  // the command line, hence the writable string.
  std::wstring commandLine = L"\"" + program + L"\"";
  if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                     workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &info)) {
    // The thread handle is not needed and is closed at once; only the process handle is kept.
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    id_ = info.dwProcessId;
  }
}

Process::~Process() {
  Kill();
  if (process_) CloseHandle(process_);
}

// A zero wait returning WAIT_TIMEOUT means the process handle is not yet signalled, that is, still
// running.
bool Process::Running() const { return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

std::optional<DWORD> Process::WaitForExit(std::chrono::milliseconds timeout) const {
  // Gives nothing both when the timeout runs out and when the exit code cannot be read.
  if (!process_ || WaitForSingleObject(process_, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) return {};
  DWORD code = 0;
  if (!GetExitCodeProcess(process_, &code)) return {};
  return code;
}

void Process::Kill() {
  if (!Running()) return;
  TerminateProcess(process_, 1);
  // Exit code 1; the wait makes sure the process is gone before the destructor closes the handle.
  WaitForSingleObject(process_, static_cast<DWORD>(kDeadline.count()));
}

std::vector<HWND> Process::TopWindows() const {
  WindowSearch search{id_, {}};
  if (id_) EnumWindows(CollectProcessWindow, reinterpret_cast<LPARAM>(&search));
  return search.windows;
}

std::vector<HWND> Process::VisibleWindows() const {
  std::vector<HWND> visible;
  for (HWND window : TopWindows())
    if (IsWindowVisible(window)) visible.push_back(window);
  return visible;
}

HWND Process::WaitForWindow(const std::function<bool(HWND)>& match, std::chrono::milliseconds timeout) const {
  HWND found = nullptr;
  WaitUntil(
      [&] {
        for (HWND window : VisibleWindows())
          if (match(window)) return (found = window) != nullptr;
        return false;
      },
      timeout);
  return found;
}

bool IsDialog(HWND window) { return ClassName(window) == "#32770"; }

bool IsFileDialog(HWND window) { return IsDialog(window) && NameBox(window) != nullptr; }

HWND NameBox(HWND fileDialog) { return GetDlgItem(fileDialog, kNameBoxId); }

bool SetName(HWND fileDialog, const std::string& name) {
  HWND box = NameBox(fileDialog);
  if (!box) return false;
  const std::wstring text = Wide(name);
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG,
                             kSendTimeoutMs, &result) != 0;
}

std::string Name(HWND fileDialog) {
  HWND box = NameBox(fileDialog);
  return box ? Text(box) : std::string();
}

bool IsMessageBox(HWND window) {
  // The missing name box excludes file dialogs, which may also carry that static control.
  return GetDlgItem(window, kMessageTextId) != nullptr && NameBox(window) == nullptr;
}

std::string MessageText(HWND box) {
  HWND text = GetDlgItem(box, kMessageTextId);
  return text ? Text(text) : std::string();
}

// Posts the notification a clicked button sends to its parent, without waiting for the dialog to
// handle it.
void Press(HWND dialog, int id) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void Click(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

// A key-down and a key-up event, delivered to whatever window has the input focus.
void Key(WORD virtualKey) {
  INPUT input[2] = {};
  input[0].type = INPUT_KEYBOARD;
  input[0].ki.wVk = virtualKey;
  input[1] = input[0];
  input[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, input, sizeof(INPUT));
}

void MouseClick(HWND window, bool rightButton) {
  RECT rect{};
  GetWindowRect(window, &rect);
  // Absolute mouse positions are in 1/65536 of the screen.
  const LONG x = (rect.left + rect.right) / 2 * 65536 / GetSystemMetrics(SM_CXSCREEN);
  const LONG y = (rect.top + rect.bottom) / 2 * 65536 / GetSystemMetrics(SM_CYSCREEN);
  // Example: a window centred at x 960 on a 1920-wide screen gives 960 * 65536 / 1920 = 32768. The
  // events then move there, press and release.
  INPUT input[3] = {};
  for (INPUT& step : input) {
    step.type = INPUT_MOUSE;
    step.mi.dx = x;
    step.mi.dy = y;
    step.mi.dwFlags = MOUSEEVENTF_ABSOLUTE;
  }
  input[0].mi.dwFlags |= MOUSEEVENTF_MOVE;
  input[1].mi.dwFlags |= rightButton ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
  input[2].mi.dwFlags |= rightButton ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
  SendInput(3, input, sizeof(INPUT));
}

HWND Focus(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  // Reports the focused window of the thread owning window, which may be another window of that
  // thread. Gives nullptr if the thread's GUI information cannot be read.
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

bool WaitGone(HWND window, std::chrono::milliseconds timeout) {
  // A destroyed window and a hidden one both count as gone.
  return WaitUntil([&] { return !IsWindow(window) || !IsWindowVisible(window); }, timeout);
}

bool SaveScreen(const std::filesystem::path& file) {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A positive height makes a bottom-up bitmap, which is the row order a BMP file stores.
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool saved = false;
  if (bitmap) {
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    SelectObject(memory, previous);
    // Makes sure BitBlt has finished drawing before bits is read.
    GdiFlush();
    // Rows are padded to 4 bytes: width 1366 gives 4098 bytes, rounded up to 4100.
    const DWORD stride = ((width * 3 + 3) / 4) * 4;
    const DWORD size = stride * static_cast<DWORD>(height);
    BITMAPFILEHEADER header{};
    header.bfType = 0x4D42;
    header.bfOffBits = sizeof header + sizeof info.bmiHeader;
    header.bfSize = header.bfOffBits + size;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
    out.write(static_cast<const char*>(bits), size);
    // True only if every write above succeeded.
    saved = static_cast<bool>(out);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return saved;
}

}  // namespace gui
