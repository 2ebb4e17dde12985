// The program's entry: create the main window from its form description and run the
// message loop until it is closed. Every error that reaches here is shown in the
// framework's exception box, and the exit code is 0 in every case (RunEntry).
#include "Unit1.h"

// After the framework: its names must not meet the system headers' macros.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  return RunEntry([] {
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
  });
}
