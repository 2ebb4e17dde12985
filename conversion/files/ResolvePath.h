// POSIX: the one place where a name becomes a file. A path, the folder it is relative to
// and a rule give the folder that holds the last name (held open), that name, the file
// opened and what it is; from then on the caller works on those, never on the name again.
//
// Every symbolic link on the way is judged on the link that was opened, not on a second
// look at its name: in a sticky folder that everyone may write to (/tmp), a link is
// followed only when its owner is the folder's owner or the caller (the kernel's
// fs.protected_symlinks rule, whatever that setting), so a link swapped in by another
// user never leads the caller to its own files. Beneath a folder, no name and no link
// leads out of it (".." above it, an absolute name). Links on /proc (a process's open
// descriptors) are followed by the kernel, as their text is no path.
//
// Linux's openat2 resolves a path that has no link in one call; a path with a link (or a
// kernel without openat2, or a seccomp filter that refuses it with EPERM: asked once) is
// walked one name at a time, each opened without following it (O_PATH | O_NOFOLLOW). A
// link to a folder is that folder; ".." goes to the parent of the folder entered last,
// which after a link is the parent of where the link led, as the kernel has it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "FileAccess.h"

// A descriptor owned: closed when this goes, unless released.
class OwnedDescriptor {
 public:
  OwnedDescriptor() = default;
  explicit OwnedDescriptor(int fd) : fd_(fd) {}
  ~OwnedDescriptor() { Reset(); }
  OwnedDescriptor(OwnedDescriptor&& other) noexcept : fd_(other.Release()) {}
  OwnedDescriptor& operator=(OwnedDescriptor&& other) noexcept;
  int Get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset(int fd = -1);

 private:
  int fd_ = -1;
};

struct ResolveRule {
  bool followLast = true;         // a link as the last name is followed (else: ELOOP)
  bool beneath = false;           // nothing leads out of the folder started from (else: EXDEV)
  bool lastMayBeMissing = false;  // a missing last name still gives its folder and name
  bool makeFolders = false;       // folders missing on the way are made
  bool wantFolder = false;        // the folder of the last name is held open, to replace it there
  int openFlags = O_PATH;         // how the last name is opened (O_NOFOLLOW, O_CLOEXEC added)
};

struct ResolvedPath {
  // 0, or the system's error number: EACCES for a link that the sticky-folder rule
  // refuses, EXDEV for a name that leads out of the folder started from.
  int error = 0;
  SharedFolder folder;   // with wantFolder: the folder that holds name, opened for reading
  std::string name;      // the last name in that folder, a link's target's where one was followed
  OwnedDescriptor file;  // the last name opened with the rule's flags; -1 when missing
  struct stat info {};   // what file is
  int linksFollowed = 0;
};

// How paths are resolved: openat2 where the kernel has it, or always one name at a time
// (tests run both).
enum class ResolveMethod { Automatic, OneNameAtATime };
// Also forgets that openat2 was found refused.
void SetResolveMethod(ResolveMethod method);

// Resolves path relative to the folder descriptor start (AT_FDCWD: the current folder).
ResolvedPath ResolvePath(int start, const std::string& path, const ResolveRule& rule);
