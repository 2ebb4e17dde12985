// Temporary files that a signal must not leave behind. On POSIX, the one temporary file
// that has a name at this moment, so that a signal handler can remove it before the
// program ends (a kill that cannot be caught leaves it).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// While one exists on a thread, signals wait (all that can: SIGKILL cannot), so that
// neither a handler that removes the named temporary file (below) nor a
// signal that ends the program finds a temporary name made but not yet known or not yet
// renamed. Nested ones cost nothing, so a batch holds the signals once for all its files.
// On Windows the console's control events wait the same way (the handler runs on a thread
// of its own and takes the same lock).
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
};

#if defined(_WIN32)
// Windows: the named temporary files in hand, which a console control event removes.
// Remembers path, open as handle (opened with DELETE access), under SignalsHeld.
void RegisterTemporaryFile(std::intptr_t handle, const std::wstring& path);
// Forgets it: it was renamed into place or removed.
void ForgetTemporaryFile(const std::wstring& path);
// Installs the console control handler: on Ctrl-C, Ctrl-Break and the console's closing
// (or logoff, shutdown) it removes every registered file and ends the program with 130,
// 149 or 129 (128 and the number of the POSIX signal each stands for).
void RemoveTemporariesOnConsoleEvents();
#endif

// POSIX only from here on.

// Remembers the temporary file name in folder (a descriptor), replacing any earlier one.
void RegisterTemporary(int folder, const char* name);
// Forgets it: it was renamed into place or removed.
void ForgetTemporary();
// Removes the registered file, if any. Async-signal-safe.
void RemoveTemporary();

// Removes the registered file on SIGINT, SIGTERM and SIGHUP, then ends the program by the
// same signal, so that its status stays the usual one. A signal ignored at start (nohup)
// stays ignored.
void RemoveTemporaryOnSignals();

// How long a temporary file must have gone unwritten before it is taken for a leftover.
// Its lock alone does not tell: where locks do not reach from one mount to another (a FUSE
// mount that does not pass them on), a file in use looks unlocked from the other mount.
inline constexpr std::chrono::seconds kLeftoverAge{10 * 60};

// Removes name in folder (a descriptor) if it is a temporary file that a killed run left
// behind: one of the tool's pattern that no running converter holds (TemporaryFile.h) and
// that nobody has written for kLeftoverAge. Returns whether it was removed.
bool RemoveLeftover(int folder, const std::string& name);
