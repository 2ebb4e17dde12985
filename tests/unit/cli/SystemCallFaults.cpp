// Linked only into velmoran-endecode-faults, a build of the converter for the tests, never
// shipped: before main, it puts into the file layer's table of system calls (SystemCalls.h)
// a stand-in for each call that counts its calls and makes one of them fail.
//
//   VELMORAN_FAULT=CALL:N          call number N (from 1) of CALL fails, with EIO (ENOSPC
//                                  for write); the call is not made, except close, which
//                                  closes and then fails as Linux's does
//   VELMORAN_FAULT_COUNTS=PATH     at the end, PATH gets one line "CALL COUNT" per call made
//   VELMORAN_FAULT_SHARE=1         every file system but /proc says it is a network share
//                                  (NFS): a file changed within two seconds is read again
//                                  before its rename, however fast the run, so that the
//                                  calls of two runs are the same calls
//
// Without either, it is the converter as built, for tests that need what follows.
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "SystemCalls.h"

namespace {

std::mutex guard;  // the batch's helper thread flushes while the main thread converts
std::map<std::string, long>* counts;
std::string failedCall;
long failedNumber = 0;

// Counts a call of call; true if it is the one to fail.
bool Fails(const char* call) {
  std::lock_guard<std::mutex> lock(guard);
  const long number = ++(*counts)[call];
  return number == failedNumber && failedCall == call;
}

int ErrorFor(const std::string& call) { return call == "write" ? ENOSPC : EIO; }

void WriteCounts() {
  const char* path = std::getenv("VELMORAN_FAULT_COUNTS");
  if (!path) return;
  std::FILE* file = std::fopen(path, "w");
  if (!file) return;
  std::lock_guard<std::mutex> lock(guard);
  for (const auto& [call, count] : *counts) std::fprintf(file, "%s %ld\n", call.c_str(), count);
  std::fclose(file);
}

// The stand-in for the entry named call: the real call, or a failure.
#define STAND_IN(call)                                                                \
  sys.call = [](auto... arguments) -> decltype(kRealSystemCalls.call(arguments...)) { \
    if (!Fails(#call)) return kRealSystemCalls.call(arguments...);                    \
    if (std::strcmp(#call, "close") == 0) kRealSystemCalls.call(arguments...);        \
    errno = ErrorFor(#call);                                                          \
    return -1;                                                                        \
  }

int (*fstatfsAsCounted)(int, struct statfs*);

int FstatfsOfAShare(int fd, struct statfs* info) {
  const int result = fstatfsAsCounted(fd, info);
  if (result == 0 && info->f_type != PROC_SUPER_MAGIC) info->f_type = NFS_SUPER_MAGIC;
  return result;
}

struct Install {
  Install() {
    counts = new std::map<std::string, long>;  // kept to the very end of the program
    if (const char* fault = std::getenv("VELMORAN_FAULT")) {
      const std::string text = fault;
      const auto colon = text.find(':');
      failedCall = text.substr(0, colon);
      failedNumber = colon == std::string::npos ? 1 : std::atol(text.c_str() + colon + 1);
    }
    STAND_IN(openat);
    STAND_IN(close);
    STAND_IN(fstat);
    STAND_IN(fstatat);
    STAND_IN(faccessat);
    STAND_IN(readlinkat);
    STAND_IN(openat2);
    STAND_IN(fstatfs);
    STAND_IN(read);
    STAND_IN(write);
    STAND_IN(fallocate);
    STAND_IN(syncFileRange);
    STAND_IN(pipeSize);
    STAND_IN(fgetxattr);
    STAND_IN(fsetxattr);
    STAND_IN(flistxattr);
    STAND_IN(fremovexattr);
    STAND_IN(fchown);
    STAND_IN(fchmod);
    STAND_IN(getFlags);
    STAND_IN(lock);
    STAND_IN(dup);
    STAND_IN(mkdirat);
    STAND_IN(linkat);
    STAND_IN(renameat);
    STAND_IN(unlinkat);
    STAND_IN(fsync);
    STAND_IN(syncfs);
    if (std::getenv("VELMORAN_FAULT_SHARE")) {
      fstatfsAsCounted = sys.fstatfs;
      sys.fstatfs = FstatfsOfAShare;
    }
    std::atexit(WriteCounts);
  }
} install;

}  // namespace

// The leak checker of a sanitized build needs /proc, which a test may have hidden; it
// cannot read its options from the environment then either.
extern "C" const char* __lsan_default_options() {
  return access("/proc/self/environ", R_OK) == 0 ? "" : "detect_leaks=0";
}
