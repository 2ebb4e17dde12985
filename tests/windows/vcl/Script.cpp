/*
 * Drives the steps of the active script from a 20 ms thread timer, inside whatever message loop is
 * dispatching on this thread. Each tick tries the step at next_ and moves on only when that step
 * returns true. Only the Script built most recently is driven. Once the deadline passes, the
 * script posts close requests to every window of the thread. The other helpers find the thread's
 * windows, list a window's children, inject keys and post button commands.
 */
#include "Script.h"

namespace script {
namespace {

// Points to the one script the timer drives; a newer Script takes the place of an older one.
Script* active = nullptr;

// Closes every window of the thread: dialogs through their buttons, others by WM_CLOSE.
BOOL CALLBACK CloseThreadWindow(HWND window, LPARAM) {
  if (IsDialog(window)) {
    PostCommand(window, IDCANCEL);
    PostCommand(window, IDOK);
  } else {
    PostMessageW(window, WM_CLOSE, 0, 0);
  }
  return TRUE;
}

struct Search {
  const std::function<bool(HWND)>* match;
  HWND found;
};

// Returning FALSE ends the enumeration at the first visible match.
BOOL CALLBACK MatchWindow(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  if (IsWindowVisible(window) && (*search->match)(window)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

Script::Script(std::vector<Step> steps, std::chrono::milliseconds deadline)
    : steps_(std::move(steps)), deadline_(std::chrono::steady_clock::now() + deadline) {
  active = this;
  timer_ = SetTimer(nullptr, 0, 20, Tick);
}

Script::~Script() {
  KillTimer(nullptr, timer_);
  if (active == this) active = nullptr;
}

std::string Script::Stuck() const {
  if (Finished()) return "";
  return steps_[next_].name;
}

void CALLBACK Script::Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (active != nullptr) active->Run();
}

// Steps may open modal loops of their own (a click that shows a box); the timer keeps
// ticking inside them, so a step never runs inside itself.
void Script::Run() {
  // The running_ flag stops a tick from a nested modal loop from re-entering a step that is still
  // running.
  if (running_ || Finished()) return;
  running_ = true;
  if (std::chrono::steady_clock::now() > deadline_) {
    GiveUp();
  } else if (steps_[next_].action()) {
    ++next_;
  }
  running_ = false;
}

// The first call grants 2 s more, during which steps still run; after that, every tick closes the
// windows again.
void Script::GiveUp() {
  if (!gaveUp_) {
    gaveUp_ = true;
    deadline_ = std::chrono::steady_clock::now() + 2s;
  }
  EnumThreadWindows(GetCurrentThreadId(), CloseThreadWindow, 0);
}

HWND FindWindowOfThread(const std::function<bool(HWND)>& match) {
  Search search{&match, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), MatchWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::vector<HWND> ChildrenOf(HWND window) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
    children.push_back(child);
  return children;
}

void Key(WORD virtualKey, bool shift) {
  std::vector<INPUT> inputs;
  auto add = [&](WORD key, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    inputs.push_back(input);
  };
  if (shift) add(VK_SHIFT, false);
  add(virtualKey, false);
  add(virtualKey, true);
  if (shift) add(VK_SHIFT, true);
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void PostCommand(HWND dialog, int id) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

}  // namespace script
