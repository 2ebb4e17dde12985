// Takes pictures of the desktop tool at each step of a conversion, for a person to look
// at: the window, the source picker, the destination picker and the outcome message.
//   app_screens FOLDER     (run under Wine with a display driver that draws; see
//                           scripts/screenshots)
// Writes window.bmp, open.bmp, save.bmp and message.bmp into FOLDER. Exit code 0 when every
// step was reached.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "GuiDriver.h"

namespace {

bool Shot(const std::wstring& folder, const wchar_t* name) {
  Sleep(600);  // let the window finish painting
  const bool saved = gui::SaveScreen(folder + L"\\" + name);
  std::fwprintf(stderr, L"app_screens: %ls %ls\n", name, saved ? L"saved" : L"NOT saved");
  return saved;
}

int Fail(const char* what) {
  std::fprintf(stderr, "app_screens: %s\n", what);
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return Fail("usage: app_screens FOLDER");
  const std::wstring folder = argv[1];
  {
    std::ofstream sample(std::filesystem::path(folder + L"\\quest.txt"), std::ios::binary);
    sample << "Velmoran quest text\r\n";
    // A Korean name in the pickers' list shows whether Wine has a font for it.
    std::ofstream korean(std::filesystem::path(folder + L"\\\xD018\xC2A4\xD2B8.txt"), std::ios::binary);
    korean << "Velmoran quest text\r\n";
  }
  gui::Process process(gui::WindowsPath(VELMORAN_EXE), folder);
  HWND main = process.WaitForWindow([](HWND w) { return gui::Text(w) == "Velmoran Text En/Decoder"; });
  if (!main) return Fail("the main window did not appear");
  Shot(folder, L"window.bmp");

  HWND button = gui::FindChild(main, [](HWND w) { return gui::Text(w) == "Start En/Decode"; });
  if (!button) return Fail("no start button");
  gui::Click(button);
  HWND open = process.WaitForWindow(gui::IsFileDialog);
  if (!open) return Fail("no source picker");
  gui::SetName(open, "quest.txt");
  Shot(folder, L"open.bmp");
  gui::Press(open, IDOK);
  gui::WaitGone(open);

  HWND save = process.WaitForWindow([&](HWND w) { return w != open && gui::IsFileDialog(w); });
  if (!save) return Fail("no destination picker");
  gui::SetName(save, "quest.enc");
  Shot(folder, L"save.bmp");
  gui::Press(save, IDOK);
  gui::WaitGone(save);

  HWND box = process.WaitForWindow(gui::IsMessageBox);
  if (!box) return Fail("no message");
  Shot(folder, L"message.bmp");
  gui::Press(box, IDOK);
  gui::WaitGone(box);
  PostMessageW(main, WM_CLOSE, 0, 0);
  return process.WaitForExit() == 0u ? 0 : Fail("the program did not end with 0");
}
