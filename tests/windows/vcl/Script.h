// Drives the windows of this thread while the code under test runs its own message loop
// (Run, a modal box, a system dialog): a thread timer runs the steps one after another.
// Every script has a deadline; when it passes, the script closes every window it can
// find so the loop under test returns and the test fails instead of hanging.
#pragma once

#include "Vcl.h"

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "GuiDriver.h"

namespace script {

using namespace std::chrono_literals;

// A step is tried on each tick until it returns true.
struct Step {
  std::string name;
  std::function<bool()> action;
};

class Script {
 public:
  explicit Script(std::vector<Step> steps, std::chrono::milliseconds deadline = 10s);
  ~Script();
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

  bool Finished() const { return next_ == steps_.size(); }
  // The step that did not happen in time, or "" when all did.
  std::string Stuck() const;

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
  void Run();
  void GiveUp();

  std::vector<Step> steps_;
  std::size_t next_ = 0;
  bool gaveUp_ = false;
  bool running_ = false;
  std::chrono::steady_clock::time_point deadline_;
  UINT_PTR timer_ = 0;
};

// Reading windows: the same as for the end-to-end tests.
using gui::ClassName;
using gui::IsDialog;
using gui::RectInParent;
using gui::Text;

// Top-level windows of this thread that are visible and match.
HWND FindWindowOfThread(const std::function<bool(HWND)>& match);
// The direct children of window, hidden ones too.
std::vector<HWND> ChildrenOf(HWND window);
// Presses and releases keys through the system's input queue (shift held if asked).
void Key(WORD virtualKey, bool shift = false);
void PostCommand(HWND dialog, int id);

}  // namespace script
