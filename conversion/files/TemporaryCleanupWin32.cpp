// Windows: the console's control events run a handler on a thread of their own. It takes
// the lock that SignalsHeld holds around every step between a temporary name and its
// rename or removal, so it never finds a name half made or half renamed; then it removes
// the files and ends the program without releasing the lock.
#include <windows.h>

#include <map>

#include "TemporaryCleanup.h"

namespace {

CRITICAL_SECTION* Lock() {
  static CRITICAL_SECTION* lock = [] {
    static CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    return &section;
  }();
  return lock;
}

// The named temporary files, with their open handles (null once closed).
std::map<std::wstring, HANDLE>& Temporaries() {
  static std::map<std::wstring, HANDLE> temporaries;
  return temporaries;
}

int ExitStatusFor(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return 130;  // SIGINT
    case CTRL_BREAK_EVENT:
      return 149;  // SIGBREAK
    default:
      return 129;  // SIGHUP: the console closed, logoff, shutdown
  }
}

BOOL WINAPI RemoveTemporariesAndExit(DWORD event) {
  EnterCriticalSection(Lock());
  for (const auto& [path, handle] : Temporaries()) {
    // An open file is removed through its handle (it was made without sharing, so its name
    // cannot be opened again); the handle's closing at the exit removes it.
    FILE_DISPOSITION_INFO dispose{TRUE};
    if (!handle || !SetFileInformationByHandle(handle, FileDispositionInfo, &dispose, sizeof dispose))
      DeleteFileW(path.c_str());
  }
  // Nothing else runs: no destructor, no other thread's next step.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(ExitStatusFor(event)));
  return TRUE;
}

}  // namespace

SignalsHeld::SignalsHeld() { EnterCriticalSection(Lock()); }
SignalsHeld::~SignalsHeld() { LeaveCriticalSection(Lock()); }

void RegisterTemporaryFile(std::intptr_t handle, const std::wstring& path) {
  Temporaries()[path] = reinterpret_cast<HANDLE>(handle);
}

void ForgetTemporaryFile(const std::wstring& path) { Temporaries().erase(path); }

void RemoveTemporariesOnConsoleEvents() { SetConsoleCtrlHandler(RemoveTemporariesAndExit, TRUE); }
