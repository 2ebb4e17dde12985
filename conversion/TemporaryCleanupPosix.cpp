/*
 * Remembers one temporary file, by folder descriptor and name, so that RemoveTemporary, which a
 * signal handler can call, can unlink it. Each RegisterTemporary replaces the previous entry, and
 * ForgetTemporary drops it once the file has been renamed into place.
 */
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>

#include "TemporaryCleanup.h"

namespace {

// Written only while registered is 0, so a handler never sees a half-copied name.
volatile std::sig_atomic_t registered = 0;
int registeredFolder = -1;
char registeredName[NAME_MAX + 1];

}  // namespace

void RegisterTemporary(int folder, const char* name) {
  registered = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  registeredFolder = folder;
  // A name longer than NAME_MAX is cut, and the last byte is always a terminator.
  std::strncpy(registeredName, name, NAME_MAX);
  registeredName[NAME_MAX] = '\0';
  std::atomic_signal_fence(std::memory_order_seq_cst);
  registered = 1;
}

void ForgetTemporary() { registered = 0; }

void RemoveTemporary() {
  if (registered) unlinkat(registeredFolder, registeredName, 0);
  registered = 0;
}
