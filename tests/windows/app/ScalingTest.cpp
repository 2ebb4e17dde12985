// The window at other screen resolutions: the layout grows with the font, and the label
// shows its whole caption. The resolution is the prefix's (HKCU\Control Panel\Desktop
// LogPixels), which each program reads when it starts.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>

#include "AppSession.h"

namespace {

using namespace app;

constexpr const char* kLabelText = "only for personal purpose.";

// Sets the resolution that programs started from now on see; the old one comes back.
class Resolution {
 public:
  explicit Resolution(DWORD pixelsPerInch) {
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_READ | KEY_WRITE,
                    nullptr, &key_, nullptr);
    DWORD old = 0;
    DWORD size = sizeof old;
    if (RegQueryValueExW(key_, L"LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&old), &size) ==
        ERROR_SUCCESS)
      old_ = old;
    RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&pixelsPerInch),
                   sizeof pixelsPerInch);
  }
  ~Resolution() {
    if (old_) {
      RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*old_), sizeof *old_);
    } else {
      RegDeleteValueW(key_, L"LogPixels");
    }
    RegCloseKey(key_);
  }
  Resolution(const Resolution&) = delete;
  Resolution& operator=(const Resolution&) = delete;

 private:
  HKEY key_ = nullptr;
  std::optional<DWORD> old_;
};

// The caption's size in the form's font (MS Sans Serif, 8 points) at that resolution.
SIZE CaptionExtent(int pixelsPerInch) {
  LOGFONTW logFont{};
  logFont.lfHeight = MulDiv(-11, pixelsPerInch, 96);
  logFont.lfCharSet = DEFAULT_CHARSET;
  wcscpy(logFont.lfFaceName, L"MS Sans Serif");
  HFONT font = CreateFontIndirectW(&logFont);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  RECT bounds{};
  DrawTextW(dc, L"only for personal purpose.", -1, &bounds, DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}

TEST(Scaling, TheLabelShowsItsWholeCaptionAtEveryResolution) {
  for (const int ppi : {96, 120, 144, 192}) {
    SCOPED_TRACE(std::to_string(ppi) + " pixels per inch");
    testfiles::TempFolder folder;
    ForgetDialogFolders();
    std::unique_ptr<gui::Process> process;
    HWND main = nullptr;
    {
      // The program has read the resolution once its window is up.
      Resolution resolution(ppi);
      process = std::make_unique<gui::Process>(ProgramPath(), folder.Path().wstring());
      main = process->WaitForWindow([](HWND w) { return gui::Text(w) == kCaption; });
    }
    ASSERT_NE(main, nullptr) << "the main window did not appear";
    HWND label = gui::FindChild(main, [](HWND w) { return gui::Text(w) == kLabelText; });
    HWND button = gui::FindChild(main, [](HWND w) { return gui::Text(w) == kButtonText; });
    ASSERT_NE(label, nullptr);
    ASSERT_NE(button, nullptr);
    const RECT rect = gui::RectInParent(label);
    const RECT buttonRect = gui::RectInParent(button);
    RECT client{};
    RECT mainClient{};
    GetClientRect(label, &client);
    GetClientRect(main, &mainClient);
    const SIZE text = CaptionExtent(ppi);
    if (ppi == 96) {
      EXPECT_EQ((std::vector<LONG>{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top}),
                (std::vector<LONG>{8, 96, 121, 13}))
          << "where the caption fits, the label keeps its size";
      EXPECT_EQ(mainClient.right, 268);
    } else {
      ASSERT_GT(mainClient.right, 268) << "the resolution did not reach the program";
    }
    EXPECT_GE(client.right, text.cx) << "the caption is cut";
    EXPECT_GE(client.bottom, text.cy) << "the caption is cut";
    EXPECT_LE(rect.right, buttonRect.left) << "the label runs under the button";
    EXPECT_LE(rect.bottom, mainClient.bottom);
  }
}

}  // namespace
