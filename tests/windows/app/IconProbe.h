// Reads the icons of a window inside the process that owns it. Wine hands no icon from one
// process to another (WM_GETICON and GetClassLongPtr(GCLP_HICON) answer 0 there), so the
// test loads this DLL into the program with a message hook on the window's thread
// (SetWindowsHookEx(WH_GETMESSAGE, ProbeHook)), posts it kProbeMessage, and reads the
// report from the shared memory named kReportName.
#pragma once

#include <windows.h>

namespace probe {

inline constexpr wchar_t kProbeMessage[] = L"VelmoranIconProbe";
inline constexpr wchar_t kReportName[] = L"VelmoranIconReport";

// What one of the window's icons is; [0] the large (ICON_BIG), [1] the small (ICON_SMALL).
struct IconFacts {
  int width = 0;                // 0: the window has no such icon
  int classWidth = 0;           // of the class's icon (GCLP_HICON, GCLP_HICONSM)
  bool classIsTheSame = false;  // the class's icon is the window's
  bool programPicture = false;  // the picture of the program's MAINICON at the system's size
  bool defaultPicture = false;  // the picture of the system's default application icon
};

struct Report {
  LONG done = 0;
  IconFacts icons[2];
};

}  // namespace probe
