#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>

#include "SystemCalls.h"
#include "TemporaryCleanup.h"

namespace {

thread_local int heldDepth = 0;  // SignalsHeld alive on this thread
thread_local sigset_t heldPrevious;

}  // namespace

SignalsHeld::SignalsHeld() {
  if (heldDepth++ > 0) return;
  // Every signal that can wait: one that ends the program without a handler of ours (an
  // alarm, SIGUSR1) must not strike between a temporary name and its rename either.
  sigset_t held;
  sigfillset(&held);
  pthread_sigmask(SIG_BLOCK, &held, &heldPrevious);
}

SignalsHeld::~SignalsHeld() {
  if (--heldDepth == 0) pthread_sigmask(SIG_SETMASK, &heldPrevious, nullptr);
}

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
  std::strncpy(registeredName, name, NAME_MAX);
  registeredName[NAME_MAX] = '\0';
  std::atomic_signal_fence(std::memory_order_seq_cst);
  registered = 1;
}

void ForgetTemporary() { registered = 0; }

void RemoveTemporary() {
  if (registered) sys.unlinkat(registeredFolder, registeredName, 0);
  registered = 0;
}

namespace {

void RemoveTemporaryAndEnd(int signal) {
  RemoveTemporary();
  // The handler was reset on entry (SA_RESETHAND) and the signal is held until it returns.
  raise(signal);
}

}  // namespace

void RemoveTemporaryOnSignals() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction previous;
    if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryAndEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(signal, &action, nullptr);
  }
}
