// Linux: the file system's type from fstatfs; for ext4, whether it has a journal and
// orders data before it, from what the kernel shows of that file system in /sys and /proc
// (an ext4 file system may be made without a journal, and ext2 shares its type number).
// Elsewhere: no.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#endif

#include <cstdint>
#include <string>

#include "OrderedLog.h"
#include "SystemCalls.h"

#if defined(__linux__)
namespace {

constexpr long kXfsMagic = 0x58465342;
constexpr long kExt4Magic = 0xEF53;

// The first bytes of a small file of the kernel's, or "" where it cannot be read.
std::string ReadSmall(const std::string& path) {
  const int fd = sys.openat(AT_FDCWD, path.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return {};
  char text[4096];
  const ssize_t got = sys.read(fd, text, sizeof text);
  sys.close(fd);
  return got > 0 ? std::string(text, static_cast<std::size_t>(got)) : std::string();
}

// The kernel's name of the block device (vda, loop0, dm-0), as ext4 names its entries.
std::string DeviceName(dev_t device) {
  const std::string link =
      "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
  char target[4096];
  const ssize_t length = sys.readlinkat(AT_FDCWD, link.c_str(), target, sizeof target);
  if (length <= 0) return {};
  const std::string path(target, static_cast<std::size_t>(length));
  return path.substr(path.rfind('/') + 1);
}

// ext4 with a journal (journal_task holds its thread's number, "<none>" without one) in
// data=ordered mode, which its options list one per line.
bool Ext4Journalled(dev_t device) {
  const std::string name = DeviceName(device);
  if (name.empty()) return false;
  const std::string task = ReadSmall("/sys/fs/ext4/" + name + "/journal_task");
  if (task.empty() || task[0] < '1' || task[0] > '9') return false;
  const std::string options = "\n" + ReadSmall("/proc/fs/ext4/" + name + "/options");
  return options.find("\ndata=ordered\n") != std::string::npos;
}

bool Probe(int folder, dev_t device) {
  struct statfs system;
  if (sys.fstatfs(folder, &system) != 0) return false;
  if (system.f_type == kXfsMagic) return true;
  return system.f_type == kExt4Magic && Ext4Journalled(device);
}

}  // namespace

bool HasOrderedLog(int folder) {
  // Asked once per device: a run converts one file by itself, or many in one folder.
  static dev_t lastDevice = 0;
  static bool lastAnswer = false;
  struct stat info;
  if (sys.fstat(folder, &info) != 0) return false;
  if (info.st_dev != lastDevice || lastDevice == 0) {
    lastAnswer = Probe(folder, info.st_dev);
    lastDevice = info.st_dev;
  }
  return lastAnswer;
}
#else
bool HasOrderedLog(int) { return false; }
#endif
