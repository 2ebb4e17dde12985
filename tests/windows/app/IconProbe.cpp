// The DLL side of IconProbe.h: runs inside the program under test, on its window's thread.
#include "IconProbe.h"

#include "IconPicture.h"

namespace {

// Gathers one of the window's icons via WM_GETICON and the class icon at classIndex, then compares
// the window icon's picture at the system size with MAINICON and the default application icon;
// classIsTheSame is false when the window has no icon.
probe::IconFacts Facts(HWND window, WPARAM type, int classIndex, int sizeMetric) {
  const auto icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, type, 0));
  const auto classIcon = reinterpret_cast<HICON>(GetClassLongPtrW(window, classIndex));
  const int size = GetSystemMetrics(sizeMetric);
  const auto picture = gui::IconPicture(icon, size);
  probe::IconFacts facts;
  facts.width = gui::IconWidth(icon);
  facts.classWidth = gui::IconWidth(classIcon);
  facts.classIsTheSame = icon != nullptr && icon == classIcon;
  facts.programPicture = picture == gui::IconPicture(GetModuleHandleW(nullptr), L"MAINICON", size);
  facts.defaultPicture =
      picture == gui::IconPicture(nullptr, MAKEINTRESOURCEW(32512) /* IDI_APPLICATION */, size);
  return facts;
}

// Fills both entries only if the test created the named mapping; done is set last with an
// interlocked write, so a reader sees it only after both entries are written.
void Answer(HWND window) {
  HANDLE mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, probe::kReportName);
  if (mapping == nullptr) return;
  if (auto* report =
          static_cast<probe::Report*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(probe::Report)))) {
    report->icons[0] = Facts(window, ICON_BIG, GCLP_HICON, SM_CXICON);
    report->icons[1] = Facts(window, ICON_SMALL, GCLP_HICONSM, SM_CXSMICON);
    InterlockedExchange(&report->done, 1);
    UnmapViewOfFile(report);
  }
  CloseHandle(mapping);
}

}  // namespace

// Answers only when the probe message is removed from the queue, so a message that was only peeked
// is not answered, and always passes the call on.
extern "C" __declspec(dllexport) LRESULT CALLBACK ProbeHook(int code, WPARAM wParam, LPARAM lParam) {
  static const UINT probeMessage = RegisterWindowMessageW(probe::kProbeMessage);
  const auto* message = reinterpret_cast<const MSG*>(lParam);
  if (code == HC_ACTION && wParam == PM_REMOVE && message->message == probeMessage) Answer(message->hwnd);
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
