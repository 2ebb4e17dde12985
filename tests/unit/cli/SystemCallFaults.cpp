// Linked only into velmoran-endecode-faults, a build of the converter for the tests, never
// shipped: before main, it puts into the file layer's table of system calls (SystemCalls.h)
// a stand-in for each call that counts its calls, by kind and by call site (the place in
// the program that makes it), and makes some of them fail.
//
//   VELMORAN_FAULT=CALL:N[+][,ERROR]     call number N (from 1) of CALL fails; with +, it and
//                                        every later call of CALL (a disk that went away)
//   VELMORAN_FAULT=CALL@SITE[+][,ERROR]  the first call of CALL made at SITE fails; with +,
//                                        it and every later call of CALL
//                                        ERROR is an errno name (EIO, ENOSPC, EINTR, ...);
//                                        without it EIO (ENOSPC for write). A failed call is
//                                        not made, except close, which closes and then
//                                        fails as Linux's does.
//   VELMORAN_FAULT_COUNTS=PATH           at the end, PATH gets one line "CALL COUNT" per call
//   VELMORAN_FAULT_SITES=PATH            ... and PATH one line "CALL SITE FIRST COUNT" per call
//                                        site: SITE (hex, from the program's start, the same
//                                        in every run of one build), the number of CALL
//                                        that was its first, how many it made
//   VELMORAN_FAULT_SHARE=1               every file system but /proc says it is a network
//                                        share (NFS): a file changed within two seconds is
//                                        read again before its rename, however fast the run
//   VELMORAN_FAULT_FS=xfs                every file system but /proc says it is xfs, which
//                                        keeps one ordered log: a file converted by itself
//                                        is flushed once, with its folder, after its rename
//
// Without any of them, it is the converter as built, for tests that need what follows.
#include <dlfcn.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

#include "SystemCalls.h"

namespace {

struct Fault {
  std::string call;
  long number = 0;         // or
  std::uintptr_t site = 0;
  bool persistent = false;
  int error = 0;
  bool started = false;
};

struct Site {
  long first = 0;
  long count = 0;
};

std::mutex guard;  // the batch's helper thread flushes while the main thread converts
std::map<std::string, long>* counts;
std::map<std::pair<std::string, std::uintptr_t>, Site>* sites;
Fault fault;
std::uintptr_t programStart = 0;

// The number of call whose site is address, and whether it is to fail: 0, or the errno.
int Fails(const char* call, void* address) {
  std::lock_guard<std::mutex> lock(guard);
  const long number = ++(*counts)[call];
  const std::uintptr_t site = reinterpret_cast<std::uintptr_t>(address) - programStart;
  Site& at = (*sites)[{call, site}];
  if (at.count++ == 0) at.first = number;
  if (fault.call != call) return 0;
  const bool here = fault.site != 0 ? site == fault.site && at.count == 1 : number == fault.number;
  if (here) fault.started = true;
  return here || (fault.persistent && fault.started) ? fault.error : 0;
}

template <typename Result>
Result FailedResult() {
  if constexpr (std::is_pointer_v<Result>)
    return nullptr;
  else
    return static_cast<Result>(-1);
}

// The stand-in for one entry of the table: its return address is the call site.
template <typename Result, typename... Arguments>
struct StandIn {
  template <Result (*SystemCalls::*entry)(Arguments...), const char* const* name>
  [[gnu::noinline]] static Result Call(Arguments... arguments) {
    const int error = Fails(*name, __builtin_return_address(0));
    if (error == 0) return (kRealSystemCalls.*entry)(arguments...);
    if (std::strcmp(*name, "close") == 0) (kRealSystemCalls.*entry)(arguments...);
    errno = error;
    return FailedResult<Result>();
  }
};

template <typename Result, typename... Arguments>
StandIn<Result, Arguments...> StandInOf(Result (*SystemCalls::*)(Arguments...));

#define STAND_IN(entry)                                                                         \
  do {                                                                                          \
    static constexpr const char* name = #entry;                                                 \
    sys.entry = decltype(StandInOf(&SystemCalls::entry))::template Call<&SystemCalls::entry, &name>; \
  } while (false)

const std::pair<const char*, int> kErrors[] = {
    {"ENOENT", ENOENT}, {"EACCES", EACCES}, {"EPERM", EPERM},   {"ENOTSUP", ENOTSUP}, {"EOPNOTSUPP", EOPNOTSUPP},
    {"ENOTTY", ENOTTY}, {"EINVAL", EINVAL}, {"EINTR", EINTR},   {"ENOSPC", ENOSPC},   {"EDQUOT", EDQUOT},
    {"EFBIG", EFBIG},   {"EIO", EIO},       {"ENOSYS", ENOSYS}, {"ENODATA", ENODATA}, {"ERANGE", ERANGE},
    {"EEXIST", EEXIST}, {"EBADF", EBADF},   {"EMFILE", EMFILE}, {"ENOTDIR", ENOTDIR}, {"EAGAIN", EAGAIN},
    {"EXDEV", EXDEV},   {"EBUSY", EBUSY},   {"EROFS", EROFS},   {"ELOOP", ELOOP},     {"ENOMEM", ENOMEM},
};

int ErrorNamed(const std::string& name) {
  for (const auto& [known, number] : kErrors)
    if (name == known) return number;
  std::fprintf(stderr, "velmoran-endecode-faults: unknown error %s\n", name.c_str());
  std::_Exit(120);
}

// CALL:N[+][,ERROR] or CALL@SITE[+][,ERROR].
void ReadFault(const std::string& text) {
  const auto comma = text.find(',');
  std::string what = text.substr(0, comma);
  if (!what.empty() && what.back() == '+') {
    fault.persistent = true;
    what.pop_back();
  }
  const auto at = what.find('@');
  const auto colon = what.find(':');
  fault.call = what.substr(0, std::min(at, colon));
  if (at != std::string::npos)
    fault.site = std::strtoull(what.c_str() + at + 1, nullptr, 16);
  else
    fault.number = colon == std::string::npos ? 1 : std::atol(what.c_str() + colon + 1);
  fault.error = comma != std::string::npos ? ErrorNamed(text.substr(comma + 1))
                : fault.call == "write"     ? ENOSPC
                                            : EIO;
}

void WriteCounts() {
  std::lock_guard<std::mutex> lock(guard);
  if (const char* path = std::getenv("VELMORAN_FAULT_COUNTS"))
    if (std::FILE* file = std::fopen(path, "w")) {
      for (const auto& [call, count] : *counts) std::fprintf(file, "%s %ld\n", call.c_str(), count);
      std::fclose(file);
    }
  if (const char* path = std::getenv("VELMORAN_FAULT_SITES"))
    if (std::FILE* file = std::fopen(path, "w")) {
      for (const auto& [key, site] : *sites)
        std::fprintf(file, "%s %zx %ld %ld\n", key.first.c_str(), static_cast<std::size_t>(key.second),
                     site.first, site.count);
      std::fclose(file);
    }
}

long fileSystemShown = 0;  // the type every file system but /proc says it has, or 0

// fstatfs's stand-in, which also shows the file system as fileSystemShown.
[[gnu::noinline]] int FstatfsAsShown(int fd, struct statfs* info) {
  if (const int error = Fails("fstatfs", __builtin_return_address(0)); error != 0) {
    errno = error;
    return -1;
  }
  const int result = kRealSystemCalls.fstatfs(fd, info);
  if (result == 0 && fileSystemShown != 0 && info->f_type != PROC_SUPER_MAGIC) info->f_type = fileSystemShown;
  return result;
}

void StandInForEachCall() {
  STAND_IN(openat);
  STAND_IN(close);
  STAND_IN(fstat);
  STAND_IN(fstatat);
  STAND_IN(faccessat);
  STAND_IN(readlinkat);
  STAND_IN(openat2);
  sys.fstatfs = FstatfsAsShown;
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
  STAND_IN(descriptorFlags);
  STAND_IN(fdopendir);
  STAND_IN(readdir);
  STAND_IN(closedir);
  STAND_IN(mkdirat);
  STAND_IN(linkat);
  STAND_IN(renameat);
  STAND_IN(unlinkat);
  STAND_IN(fsync);
  STAND_IN(syncfs);
  STAND_IN(kernelRelease);
}

struct Install {
  Install() {
    counts = new std::map<std::string, long>;  // kept to the very end of the program
    sites = new std::map<std::pair<std::string, std::uintptr_t>, Site>;
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&Fails), &self) != 0)
      programStart = reinterpret_cast<std::uintptr_t>(self.dli_fbase);
    if (const char* text = std::getenv("VELMORAN_FAULT")) ReadFault(text);
    StandInForEachCall();
    if (std::getenv("VELMORAN_FAULT_SHARE")) fileSystemShown = NFS_SUPER_MAGIC;
    if (const char* shown = std::getenv("VELMORAN_FAULT_FS"); shown && std::strcmp(shown, "xfs") == 0)
      fileSystemShown = 0x58465342;
    std::atexit(WriteCounts);
  }
} install;

}  // namespace

// The leak checker of a sanitized build needs /proc, which a test may have hidden; it
// cannot read its options from the environment then either.
extern "C" const char* __lsan_default_options() {
  return access("/proc/self/environ", R_OK) == 0 ? "" : "detect_leaks=0";
}
