// POSIX: the walk through folder descriptors. Each name is opened relative to its folder
// without following a link, and what was opened is checked with fstat, so that a file
// swapped for a link between the listing and the open is never followed. Each file found
// carries its folder's descriptor, shared, so that its replacement is made in that folder
// whatever its path has become by then.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "FileIdentity.h"
#include "FileTree.h"
#include "NamedFile.h"
#include "ResolvePath.h"
#include "SystemCalls.h"
#include "TemporaryCleanup.h"
#include "TemporaryName.h"

namespace {

std::string Join(const std::string& folder, const std::string& name) {
  return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

struct Entry {
  std::string name;
  unsigned char type;  // as the listing tells it (DT_REG, DT_DIR, ...), DT_UNKNOWN if not
  bool operator<(const Entry& other) const { return name < other.name; }
};

// The entries of the folder fd, sorted by name; false with errno if it cannot be read.
bool ListEntries(int fd, std::vector<Entry>& entries) {
  const int listing = sys.dup(fd);
  DIR* folder = listing >= 0 ? sys.fdopendir(listing) : nullptr;
  if (!folder) {
    const int error = errno;
    if (listing >= 0) sys.close(listing);
    errno = error;
    return false;
  }
  errno = 0;
  while (const dirent* entry = sys.readdir(folder)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") entries.push_back({name, entry->d_type});
    errno = 0;
  }
  const int error = errno;
  sys.closedir(folder);
  std::sort(entries.begin(), entries.end());
  errno = error;
  return error == 0;
}

// The file type (S_IFREG, S_IFDIR, ...) that the listing gives, 0 if it gives none.
mode_t ListedType(unsigned char type) {
  switch (type) {
    case DT_REG:
      return S_IFREG;
    case DT_DIR:
      return S_IFDIR;
    case DT_UNKNOWN:
      return 0;
    default:
      return S_IFLNK;  // a link or a special file: passed over all the same
  }
}

// The type of the entry name in the folder fd (S_IFREG, S_IFDIR, ...): most file systems
// give it in the listing; the others are asked. 0 with errno when it cannot be had.
mode_t EntryType(int fd, const std::string& name, unsigned char listedType) {
  if (const mode_t type = ListedType(listedType); type != 0) return type;
  struct stat info;
  if (sys.fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return 0;
  return info.st_mode & S_IFMT;
}

// Opens the regular file or folder name in the folder fd without following a link, and
// checks that what was opened is still of that type (now: what it is) and is not the
// skipped folder. -1 for an entry to pass over; -2 with errno for one that failed.
int OpenEntry(int fd, const std::string& name, mode_t type, const WalkRules& rules, struct stat& now) {
  // A regular file is opened without waiting, should a pipe have taken its place; the
  // flag changes nothing for reading a regular file, so it stays.
  const int flags = type == S_IFDIR ? O_RDONLY | O_DIRECTORY : O_RDONLY | O_NONBLOCK;
  ResolveRule rule;
  rule.followLast = false;
  rule.openFlags = flags;
  ResolvedPath opened = ResolvePath(fd, name, rule);
  // Swapped for a link or a special file since the listing: passed over like one.
  const int error = opened.error;
  if (error != 0) return (errno = error) == ELOOP || error == ENOTDIR || error == ENXIO ? -1 : -2;
  now = opened.info;
  if ((now.st_mode & S_IFMT) != type || (S_ISDIR(now.st_mode) && rules.skipped == IdentityFromStat(now)))
    return -1;
  return opened.file.Release();
}

// Whether a file that the temporary name could stand in for is among entries: only then is
// it the leftover of a conversion of that file.
bool FileBeside(const std::string& temporary, const std::vector<Entry>& entries) {
  return std::any_of(entries.begin(), entries.end(), [&](const Entry& entry) {
    return entry.name != temporary && IsTemporaryNameOf(temporary, entry.name);
  });
}

// A name of the temporary files' pattern is never converted. In a run that converts, it is
// removed as a leftover where its file is beside it and no converter holds it; one with no
// file beside it may be anybody's, and is named instead.
void PassTemporary(int fd, const std::string& path, const std::string& name,
                   const std::vector<Entry>& entries, const WalkRules& rules,
                   const std::function<void(const Failure&)>& failed) {
  if (!rules.leftoverRemoved) return;
  if (!FileBeside(name, entries))
    return failed({Join(path, name),
                   "named as a temporary file of this converter, but no file of its name is "
                   "beside it; left as it is"});
  if (RemoveLeftover(fd, name)) rules.leftoverRemoved(Join(path, name));
}

void Walk(const SharedFolder& folder, const std::string& path, const std::string& relative,
          const WalkRules& rules, const std::function<void(FoundFile&)>& found,
          const std::function<void(const Failure&)>& failed) {
  const int fd = static_cast<int>(folder->Get());
  std::vector<Entry> entries;
  if (!ListEntries(fd, entries)) return failed({path, SystemText(errno)});
  for (const auto& [name, listedType] : entries) {
    if (IsTemporaryName(name)) {
      PassTemporary(fd, path, name, entries, rules, failed);
      continue;
    }
    const std::string entryPath = Join(path, name);
    const mode_t type = EntryType(fd, name, listedType);
    if (type == 0) failed({entryPath, SystemText(errno)});
    if (type != S_IFDIR && type != S_IFREG) continue;
    struct stat now;
    const int opened = OpenEntry(fd, name, type, rules, now);
    if (opened == -2) failed({entryPath, SystemText(errno)});
    if (opened < 0) continue;
    if (const char* reason = S_ISREG(now.st_mode) ? OwnStreamReason(IdentityFromStat(now)) : nullptr) {
      failed({entryPath, reason});
      sys.close(opened);
      continue;
    }
    const std::string inside = relative + "/" + name;
    if (S_ISDIR(now.st_mode)) {
      Walk(std::make_shared<const FolderHandle>(opened), entryPath, inside, rules, found, failed);
      continue;
    }
    FoundFile file{.path = entryPath,
                   .relative = inside,
                   .inFolder = true,
                   .identity = IdentityFromStat(now),
                   .opened = {.handle = opened, .size = now.st_size, .version = VersionFromStat(now)},
                   .folder = folder,
                   .name = name};
    found(file);
    if (file.opened.handle >= 0) sys.close(static_cast<int>(file.opened.handle));
  }
}

}  // namespace

void WalkOpenedFolder(const SharedFolder& folder, const std::string& path, const std::string& relative,
                      const WalkRules& rules, const std::function<void(FoundFile&)>& found,
                      const std::function<void(const Failure&)>& failed) {
  Walk(folder, path, relative, rules, found, failed);
}
