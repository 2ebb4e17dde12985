// Raw byte file access for the conversions; one implementation per platform
// (FileAccessPosix.cpp, FileAccessWin32.cpp). Paths are UTF-8. Every failing call
// leaves the system's reason in Error().
#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "WriteBack.h"

// What makes a file the same file whatever name reaches it: its device and inode on
// POSIX, its volume serial number and file index on Windows.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

// While one exists on a thread, signals wait (all that can: SIGKILL cannot), so that
// neither a handler that removes the named temporary file (TemporaryCleanup.h) nor a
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

// A file read as raw bytes, from start to end.
class SourceFile {
 public:
  SourceFile() = default;
  ~SourceFile();
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  // Opens path for reading. A directory is refused.
  bool Open(const std::string& path);
  // Reads standard input instead of a file, as raw bytes.
  bool OpenStandardInput();
  // Takes over a file that the caller has opened for reading (a descriptor on POSIX, a
  // HANDLE on Windows), closing it when done; size is its size if the caller knows it
  // (-1 otherwise).
  void Adopt(std::intptr_t handle, std::int64_t size = -1);
  // The size in bytes of a regular file (as Open found it, or as Adopt was told); -1 for
  // a pipe or device, whose size is unknown.
  std::int64_t Size();
  // Reads up to count bytes, fewer only at the end of the data. Returns the number of
  // bytes read (0 at the end), or -1 on an error.
  std::int64_t Read(std::uint8_t* buffer, std::int64_t count);
  void Close();

  const std::string& Error() const { return error_; }

 private:
  std::intptr_t handle_ = -1;
  bool ownsHandle_ = false;
  std::optional<std::int64_t> size_;  // POSIX: as Open found it; -1 for no regular file
  std::string error_;
};

// A destination that is replaced only once all of its new content is on disk: the bytes
// go to a new temporary file in the destination's folder, which Commit flushes and moves
// over the destination. Until then the destination keeps its old content, and on any
// failure, or without Commit, the temporary file is removed. On Linux the temporary file
// has no name until Commit (O_TMPFILE), so not even a kill leaves it behind; where a
// temporary file has a name, it follows TemporaryName's pattern.
//
// A read-only file or a directory is refused. A symbolic link has its target replaced
// and stays a link. An existing file keeps its permissions, and on POSIX its ACL and
// extended attributes (Commit is refused rather than widen access). A destination that
// exists but is not a regular file (a device, a pipe, /dev/stdout on a pipe) is written
// directly through the name given.
class DestinationFile {
 public:
  DestinationFile() = default;
  ~DestinationFile();
  DestinationFile(const DestinationFile&) = delete;
  DestinationFile& operator=(const DestinationFile&) = delete;

  // With followLink false, a symbolic link at path is refused instead of followed.
  bool Open(const std::string& path, bool followLink = true);
  // Writes to standard output instead, as raw bytes.
  bool OpenStandardOutput();
  // Reserves disk space for size bytes ahead of the writes, where the file system can: a
  // full disk is found before anything is written, and the file is laid out in one piece.
  bool Reserve(std::int64_t size);
  // Writes all count bytes, or fails.
  bool Write(const std::uint8_t* data, std::int64_t count);
  // Who brings the new content and its name to disk: Commit itself, or a DurableBatch
  // that flushes the whole file system before and after.
  enum class Flush { Now, ByCaller };
  // Flushes the data to disk and puts it in place. False if any step fails, in which case
  // the destination is as it was before Open. With Flush::ByCaller, Commit only puts the
  // file in place: the caller has brought its data to disk and brings the rename there.
  bool Commit(Flush flush = Flush::Now);
  // Whether the temporary file has a name, which a kill would leave behind.
  bool TemporaryNamed() const { return !temporary_.empty(); }
  // The identity the new file keeps once it is in place, where Open learnt it on the way
  // (POSIX); empty otherwise, and for a stream or device written directly.
  std::optional<FileIdentity> NewFileIdentity() const { return newFile_; }
  // The number of bytes written since Open.
  std::int64_t Written() const { return written_; }
  // The open file (a descriptor on POSIX, a HANDLE on Windows), until Commit or Discard.
  std::intptr_t Handle() const { return handle_; }
  // Gives up: removes the temporary file and leaves the destination as it was.
  void Discard();

  const std::string& Error() const { return error_; }

 private:
  std::intptr_t handle_ = -1;
  bool ownsHandle_ = false;
  bool replacing_ = false;  // writing a temporary file that Commit moves into place
  bool targetExisted_ = false;
  std::uint32_t targetAttributes_ = 0;  // kept on Windows, where they are the permissions
  std::string target_;                  // the file that is replaced (a link's target)
  std::shared_ptr<const int> folder_;   // POSIX: the target's folder, which the temporary file is in
  bool unnamed_ = false;                // POSIX: the temporary file has no name yet (O_TMPFILE)
  std::string temporary_;               // the temporary file's name, once it has one
  std::string error_;
  std::optional<FileIdentity> newFile_;
  WriteBack writeBack_;  // for a temporary file: written pieces leave the cache early
  std::int64_t written_ = 0;
};
