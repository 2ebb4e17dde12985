// One run of the real Velmoran.exe for an end-to-end test, driven from outside as a user
// would drive it: the start button, the two file pickers, the outcome message.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "GuiDriver.h"
#include "TestFiles.h"

namespace app {

using namespace std::chrono_literals;

inline constexpr const char* kCaption = "Velmoran Text En/Decoder";
inline constexpr const char* kTitle = "Velmoran";
inline constexpr const char* kButtonText = "Start En/Decode";
// How long a window that should not come is given to appear anyway.
inline constexpr std::chrono::milliseconds kQuiet = 700ms;

inline std::wstring ProgramPath() { return gui::WindowsPath(VELMORAN_EXE); }

// The folder each file dialog starts in is remembered per program across runs; forgetting
// it lets every test start in the folder the program was started in.
inline void ForgetDialogFolders() {
  RegDeleteTreeW(HKEY_CURRENT_USER,
                 L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32\\LastVisitedMRU");
}

inline bool IsPrompt(HWND window) { return gui::IsMessageBox(window) && GetDlgItem(window, IDYES) != nullptr; }
inline bool IsOutcomeBox(HWND window) { return gui::IsMessageBox(window) && GetDlgItem(window, IDYES) == nullptr; }

// The program started in a fresh folder, with its main window found.
class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetDialogFolders();
    process_ = std::make_unique<gui::Process>(ProgramPath(), folder_.Path().wstring());
    ASSERT_NE(process_->Id(), 0u) << "Velmoran.exe did not start: " << Narrow(ProgramPath());
    main_ = process_->WaitForWindow([](HWND w) { return gui::Text(w) == kCaption; });
    ASSERT_NE(main_, nullptr) << "the main window did not appear";
    button_ = gui::FindChild(main_, [](HWND w) { return gui::Text(w) == kButtonText; });
    ASSERT_NE(button_, nullptr) << "no start button";
  }

  void TearDown() override { process_.reset(); }

  std::string Path(const std::string& name) const { return testfiles::Utf8(folder_ / name); }

  // Waits for a file dialog of the program other than previous.
  HWND WaitPicker(HWND previous = nullptr) const {
    return process_->WaitForWindow([&](HWND w) { return w != previous && gui::IsFileDialog(w); });
  }
  HWND ClickStart() const {
    gui::Click(button_);
    return WaitPicker();
  }
  // Confirms name in a picker (an empty name: what the picker offers) and waits until the
  // picker has closed; replacing: the destination exists and the question is answered Yes.
  void Confirm(HWND picker, const std::string& name, bool replacing = false) const {
    if (!name.empty()) {
      ASSERT_TRUE(gui::SetName(picker, name));
    }
    gui::Press(picker, IDOK);
    if (replacing) AnswerPrompt(IDYES);
    ASSERT_TRUE(gui::WaitGone(picker)) << "the picker did not close on OK";
  }
  void Cancel(HWND picker) const {
    gui::Press(picker, IDCANCEL);
    ASSERT_TRUE(gui::WaitGone(picker)) << "the picker did not close on Cancel";
  }
  HWND WaitOutcomeBox() const { return process_->WaitForWindow(IsOutcomeBox); }
  HWND WaitPrompt() const { return process_->WaitForWindow(IsPrompt); }

  // Reads the outcome message, checks its caption, dismisses it and returns its text.
  std::string TakeMessage() const {
    HWND box = WaitOutcomeBox();
    if (!box) {
      ADD_FAILURE() << "no message box";
      return {};
    }
    EXPECT_EQ(gui::Text(box), kTitle) << "the caption of the message box";
    const std::string text = gui::MessageText(box);
    gui::Press(box, IDOK);
    EXPECT_TRUE(gui::WaitGone(box)) << "the message box did not close on OK";
    return text;
  }

  // The program is back at its window, and nothing else comes up.
  void ExpectIdle() const {
    EXPECT_TRUE(gui::WaitUntil([&] { return IsWindowEnabled(main_) != 0; })) << "the window stays disabled";
    Sleep(static_cast<DWORD>(kQuiet.count()));
    const auto windows = process_->VisibleWindows();
    for (HWND window : windows)
      EXPECT_TRUE(window == main_ || gui::Text(window) == kTitle)
          << "an unexpected window is open: class " << gui::ClassName(window) << ", text \""
          << gui::Text(window) << "\", message \"" << gui::MessageText(window) << "\"";
  }

  // The whole road of one conversion with both names typed; returns the message shown.
  std::string Convert(const std::string& source, const std::string& destination, bool replacing = false) {
    HWND open = ClickStart();
    if (!open) return "(no source picker)";
    Confirm(open, source);
    HWND save = WaitPicker(open);
    if (!save) return "(no destination picker)";
    Confirm(save, destination, replacing);
    return TakeMessage();
  }

  void AnswerPrompt(int answer) const {
    HWND prompt = WaitPrompt();
    ASSERT_NE(prompt, nullptr) << "no question before replacing the destination";
    gui::Press(prompt, answer);
    ASSERT_TRUE(gui::WaitGone(prompt));
  }

  testfiles::TempFolder folder_;  // declared first: the program ends before its folder goes
  std::unique_ptr<gui::Process> process_;
  HWND main_ = nullptr;
  HWND button_ = nullptr;
};

}  // namespace app
