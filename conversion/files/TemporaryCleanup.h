// Temporary files that a signal must not leave behind. On POSIX, the one temporary file
// that has a name at this moment, so that a signal handler can remove it before the
// program ends (a kill that cannot be caught leaves it).
#pragma once

#include <string>

// While one exists on a thread, signals wait (all that can: SIGKILL cannot), so that
// neither a handler that removes the named temporary file (below) nor a
// signal that ends the program finds a temporary name made but not yet known or not yet
// renamed. Nested ones cost nothing, so a batch holds the signals once for all its files.
// Nothing on Windows.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
};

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

// Removes name in folder (a descriptor) if it is a temporary file that a killed run left
// behind: one of the tool's pattern that no running converter holds (TemporaryFile.h).
// Returns whether it was removed.
bool RemoveLeftover(int folder, const std::string& name);
