// TOpenDialog and TSaveDialog: the system's dialogs return names, keep the last one and
// offer it next time; a cancel or a failure leaves FileName as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "Script.h"
#include "TestForms.h"

#include <commctrl.h>

namespace {

using namespace script;
namespace fs = std::filesystem;

// Control ids of the name box and the read-only check box in the file dialog.
constexpr int kNameBox = 0x47C;       // cmb13
constexpr int kReadOnlyBox = 0x410;   // chx1

// The open or save dialog of this thread, told apart from other dialogs by its name box.
HWND FileDialogUp() {
  return FindWindowOfThread([](HWND w) { return IsDialog(w) && GetDlgItem(w, kNameBox) != nullptr; });
}

// A box owned by the file dialog (a refusal or the overwrite question).
HWND QuestionUp(HWND dialog) {
  // Only a box owned by dialog, so the file dialog itself, which has no 0xFFFF static, never
  // matches.
  return FindWindowOfThread([dialog](HWND w) {
    return IsDialog(w) && GetWindow(w, GW_OWNER) == dialog && GetDlgItem(w, 0xFFFF) != nullptr;
  });
}

// The path's UTF-8 form is copied character by character into std::string, which works whether
// u8string yields char or char8_t.
std::string Utf8(const fs::path& path) {
  const auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dialogs start in the folder last used by this program; forget it.
    RegDeleteTreeW(HKEY_CURRENT_USER,
                   L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32\\LastVisitedMRU");
    // The process id in the folder's name keeps test runs in separate processes apart.
    folder_ = fs::temp_directory_path() / ("vcl-dialogs-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(folder_);
    // Each file holds its own name. The third name is outside ASCII and tests that such names come
    // back whole.
    for (const char* name : {"a.txt", "b.txt", "\xED\x95\x9C\xEA\xB8\x80.txt"})
      std::ofstream(folder_ / fs::u8path(name)) << name;
    // The dialogs are created with owner_ as their owner, and owner_ is reset in TearDown.
    owner_ = std::make_unique<TComponent>(nullptr);
  }
  void TearDown() override {
    owner_.reset();
    // remove_all with an error code does not throw, so a failed removal does not fail the
    // teardown.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  std::string In(const char* name) const { return Utf8(folder_ / fs::u8path(name)); }

  // Steps: wait for the dialog, remember what its name box offers, type, press a button.
  std::vector<Step> Answer(std::string* offered, const std::string& typed, int button) {
    // Both step lambdas copy this pointer, so the second step answers the dialog that the first
    // one found.
    auto dialog = std::make_shared<HWND>(nullptr);
    return {
        {"file dialog up", [=, this] {
           *dialog = FileDialogUp();
           if (*dialog == nullptr) return false;
           if (offered != nullptr) *offered = Text(GetDlgItem(*dialog, kNameBox));
           // Defaults to true, so a test that expects false knows that the step did read the
           // dialog.
           readOnlyBoxShown_ = IsWindowVisible(GetDlgItem(*dialog, kReadOnlyBox)) != FALSE;
           // Kept for TheMainFormOwnsTheDialog, which compares it with the form's window.
           dialogOwner_ = GetWindow(*dialog, GW_OWNER);
           return true;
         }},
        {"answer", [=] {
           // An empty text leaves the name box as the dialog offered it, so the button confirms or
           // cancels the offered name.
           if (!typed.empty()) {
             const std::wstring wide = Wide(typed);
             SendMessageW(GetDlgItem(*dialog, kNameBox), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
           }
           PostCommand(*dialog, button);
           return true;
         }},
    };
  }

  // Joins two step lists: first runs to its end before any step of more.
  static std::vector<Step> Then(std::vector<Step> first, const std::vector<Step>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
  }

  fs::path folder_;
  std::unique_ptr<TComponent> owner_;
  bool readOnlyBoxShown_ = true;
  HWND dialogOwner_ = nullptr;
};

// First run: no name is kept yet, so the name box offers "" and the full path typed in is
// returned.
TEST_F(Dialogs, OpenReturnsTheNameKeepsItAndOffersItNextTime) {
  TOpenDialog* dialog = new TOpenDialog(owner_.get());
  dialog->Options = {TOpenOption::ofHideReadOnly, TOpenOption::ofAllowMultiSelect, TOpenOption::ofFileMustExist,
                     TOpenOption::ofEnableSizing};
  const std::string korean = In("\xED\x95\x9C\xEA\xB8\x80.txt");
  {
    // Preset so that an empty result shows that the name box was read.
    std::string offered = "(not read)";
    Script script(Answer(&offered, korean, IDOK));
    EXPECT_TRUE(dialog->Execute());
    EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    EXPECT_EQ(offered, "");
    EXPECT_EQ(dialog->FileName, korean) << "a name outside the code page comes back whole";
    EXPECT_FALSE(readOnlyBoxShown_);
  }
  {
    // The kept name is offered: its folder is where the dialog opens and its name is in
    // the name box, so OK alone confirms it again.
    std::string offered;
    Script script(Answer(&offered, "", IDOK));
    EXPECT_TRUE(dialog->Execute());
    EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    EXPECT_EQ(offered, "\xED\x95\x9C\xEA\xB8\x80.txt");
    EXPECT_EQ(dialog->FileName, korean);
  }
  {
    Script script(Answer(nullptr, In("a.txt"), IDCANCEL));
    EXPECT_FALSE(dialog->Execute());
    EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    EXPECT_EQ(dialog->FileName, korean) << "a cancel keeps the name";
  }
  {
    // Several names: the first one the dialog returns, joined to the folder.
    Script script(Answer(nullptr, "\"b.txt\" \"a.txt\"", IDOK));
    EXPECT_TRUE(dialog->Execute());
    EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    // The dialog returns the names with the folder; FileName keeps only the first one, b.txt.
    EXPECT_EQ(dialog->FileName, In("b.txt"));
  }
}

// The descendant of window of the window class, found without a callback.
HWND FindDescendant(HWND window, const std::string& windowClass) {
  // Depth first through FindWindowExW, so the first match in pre-order is returned, a child before
  // its own descendants and before its later siblings.
  for (HWND child = FindWindowExW(window, nullptr, nullptr, nullptr); child != nullptr;
       child = FindWindowExW(window, child, nullptr, nullptr)) {
    if (ClassName(child) == windowClass) return child;
    if (HWND found = FindDescendant(child, windowClass)) return found;
  }
  return nullptr;
}

// What one character looks like in the font: the pixels it inks in a small picture.
std::vector<bool> Picture(HFONT font, wchar_t character) {
  constexpr int kSize = 48;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = kSize;
  // A negative height makes the DIB top-down, so pixel i is row i / 48, column i % 48.
  info.bmiHeader.biHeight = -kSize;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HGDIOBJ oldFont = SelectObject(dc, font);
  RECT all{0, 0, kSize, kSize};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetTextColor(dc, RGB(0, 0, 0));
  // A transparent background changes only the pixels the glyph draws, on the white fill.
  SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, 0, 0, &character, 1);
  GdiFlush();
  std::vector<bool> inked(kSize * kSize);
  const auto* pixels = static_cast<const DWORD*>(bits);
  // The top byte of each 32-bit pixel is masked off; any pixel that is not pure white counts as
  // inked.
  for (int i = 0; i < kSize * kSize; ++i) inked[i] = (pixels[i] & 0xFFFFFF) != 0xFFFFFF;
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return inked;
}

// The file list of the Open picker shows a Korean name, and the font Wine draws the list
// with has the name's glyphs: two different syllables give two different pictures (a font
// without them draws the same empty box for both).
TEST_F(Dialogs, OpenShowsKoreanNamesInAFontWithTheirGlyphs) {
  TOpenDialog* dialog = new TOpenDialog(owner_.get());
  // The dialog opens in this name's folder, which also holds the file with the non-ASCII name.
  dialog->FileName = In("a.txt");  // the dialog opens in the folder of the Korean file
  int listed = -1;
  HFONT font = nullptr;
  std::vector<bool> first, second, latin;
  auto fileDialog = std::make_shared<HWND>(nullptr);
  Script script({
      {"file dialog up", [&] { return (*fileDialog = FileDialogUp()) != nullptr; }},
      {"the Korean name listed", [&] {
         HWND list = FindDescendant(*fileDialog, "SysListView32");
         if (list == nullptr) return false;
         LVFINDINFOW find{};
         find.flags = LVFI_PARTIAL | LVFI_STRING;
         // A partial match on the first two characters finds the item whether or not the list
         // shows the extension.
         find.psz = L"\xD55C\xAE00";  // the start of the name, with or without its extension
         // A start of -1 searches from the first item; the result is -1 when the name is not
         // listed, so the step retries.
         listed = static_cast<int>(SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1),
                                                reinterpret_cast<LPARAM>(&find)));
         if (listed < 0) return false;
         font = reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0));
         // A control that answers WM_GETFONT with null draws with the system font; the default GUI
         // font stands in for it here.
         if (font == nullptr) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
         first = Picture(font, L'\xD55C');
         second = Picture(font, L'\xAE00');
         // A Latin letter gives a third picture, so the check also fails when the font draws one
         // and the same picture for every character.
         latin = Picture(font, L'a');
         return true;
       }},
      {"cancel", [&] {
         PostCommand(*fileDialog, IDCANCEL);
         return true;
       }},
  });
  EXPECT_FALSE(dialog->Execute());
  EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
  EXPECT_GE(listed, 0) << "the Korean file name is not in the list";
  ASSERT_FALSE(first.empty());
  EXPECT_NE(std::count(first.begin(), first.end(), true), 0) << "nothing drawn";
  EXPECT_NE(first, second) << "both syllables draw the same picture: the list's font has no Hangul";
  EXPECT_NE(first, latin);
}

TEST_F(Dialogs, OpenRefusesAMissingFile) {
  TOpenDialog* dialog = new TOpenDialog(owner_.get());
  // ofFileMustExist makes the dialog refuse a typed name that does not exist.
  dialog->Options = {TOpenOption::ofFileMustExist, TOpenOption::ofHideReadOnly};
  dialog->FileName = In("a.txt");
  auto fileDialog = std::make_shared<HWND>(nullptr);
  bool refused = false;
  Script script(Then(Answer(nullptr, In("missing.txt"), IDOK),
                     {
                         {"refusal", [&] {
                            *fileDialog = FileDialogUp();
                            // The refusal box is owned by the file dialog, so the dialog is looked
                            // up again before the box is sought.
                            HWND question = *fileDialog ? QuestionUp(*fileDialog) : nullptr;
                            if (question == nullptr) return false;
                            refused = true;
                            PostCommand(question, IDOK);
                            return true;
                          }},
                         {"cancel", [&] {
                            // Waits for the refusal box to close; a cancel posted while it is up
                            // would go to a dialog that is disabled under the modal box.
                            if (QuestionUp(*fileDialog) != nullptr) return false;
                            PostCommand(*fileDialog, IDCANCEL);
                            return true;
                          }},
                     }));
  EXPECT_FALSE(dialog->Execute());
  EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
  EXPECT_TRUE(refused);
  // The refused name and the cancel leave the name set before Execute.
  EXPECT_EQ(dialog->FileName, In("a.txt"));
}

TEST_F(Dialogs, SaveAsksBeforeReplacingAndKeepsTheName) {
  TSaveDialog* dialog = new TSaveDialog(owner_.get());
  dialog->Options = {TOpenOption::ofOverwritePrompt, TOpenOption::ofHideReadOnly, TOpenOption::ofEnableSizing};
  dialog->FileName = In("new.txt");
  {
    std::string offered;
    Script script(Answer(&offered, In("out.txt"), IDOK));
    EXPECT_TRUE(dialog->Execute());
    EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    // Only the kept name's last part is offered in the name box.
    EXPECT_EQ(offered, "new.txt");
    EXPECT_EQ(dialog->FileName, In("out.txt"));
  }
  {
    std::string question;
    // a.txt exists, so ofOverwritePrompt asks before replacing it; the step answers Yes and
    // Execute succeeds.
    Script script(Then(Answer(nullptr, In("a.txt"), IDOK), {{"overwrite question", [&] {
                                                                HWND dialogUp = FileDialogUp();
                                                                HWND box = dialogUp ? QuestionUp(dialogUp) : nullptr;
                                                                if (box == nullptr) return false;
                                                                question = Text(GetDlgItem(box, 0xFFFF));
                                                                PostCommand(box, IDYES);
                                                                return true;
                                                              }}}));
    EXPECT_TRUE(dialog->Execute());
    EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
    EXPECT_FALSE(question.empty());
    EXPECT_EQ(dialog->FileName, In("a.txt"));
  }
}

// Only Wine's ntdll exports wine_get_version, so finding it tells a Wine run apart.
bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

TEST_F(Dialogs, ANameLongerThanTheSaveBufferFailsAndKeepsTheName) {
  if (UnderWine()) GTEST_SKIP() << "Wine 8's file dialog crashes on a name longer than its buffer";
  TSaveDialog* dialog = new TSaveDialog(owner_.get());
  dialog->FileName = In("a.txt");
  // In("x") plus 300 more characters gives a path of over 300 characters.
  const std::string tooLong = In("x") + std::string(300, 'x') + ".txt";
  Script script(Answer(nullptr, tooLong, IDOK));
  EXPECT_FALSE(dialog->Execute());
  EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
  EXPECT_EQ(dialog->FileName, In("a.txt"));
}

TEST_F(Dialogs, TheKeptNameIsCutToTheBuffer) {
  TSaveDialog* dialog = new TSaveDialog(owner_.get());
  dialog->FileName = "C:\\" + std::string(400, 'k');
  std::string offered;
  Script script(Answer(&offered, "", IDCANCEL));
  EXPECT_FALSE(dialog->Execute());
  EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
  // Only 3 + 256 = 259 of the 403 characters of the kept name reach the dialog, and the name box
  // shows the 256 after C:\.
  EXPECT_EQ(offered, std::string(256, 'k')) << "C:\\ and 256 of the 400 characters";
  // The cancel leaves FileName uncut.
  EXPECT_EQ(dialog->FileName, "C:\\" + std::string(400, 'k'));
}

TEST_F(Dialogs, TheMainFormOwnsTheDialog) {
  TTestForm1* form = nullptr;
  Application->CreateForm(form);
  FormGuard<TTestForm1> guard{form};
  HWND window = static_cast<HWND>(form->Handle());
  bool executed = false;
  Script script(Then({{"form shown", [&] { return IsWindowVisible(window) != FALSE; }},
                      {"open", [&] {
                         // BM_CLICK is posted, so the button's handler, and with it the dialog,
                         // runs inside Run's message loop.
                         PostMessageW(static_cast<HWND>(form->Button1->Handle()), BM_CLICK, 0, 0);
                         return true;
                       }}},
                     Then(Answer(nullptr, "", IDCANCEL), {{"close", [&] {
                                                             // Waits until Execute has returned in the handler,
                                                             // so the form is not closed while its dialog is up.
                                                             if (!executed) return false;
                                                             PostMessageW(window, WM_CLOSE, 0, 0);
                                                             return true;
                                                           }}})));
  // The handler is set before Run, and Run starts the script's clicks.
  form->Button1->OnClick = [&](TObject*) {
    EXPECT_FALSE(form->OpenDialog1->Execute());
    executed = true;
  };
  Application->Run();
  EXPECT_TRUE(script.Finished()) << "stuck at: " << script.Stuck();
  // Recorded by Answer's first step while the dialog was up.
  EXPECT_EQ(dialogOwner_, window);
}

}  // namespace
