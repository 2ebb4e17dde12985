// Raw byte file access for the conversions, one implementation per platform: SourceFile
// (SourceFile*.cpp), DestinationFile (DestinationFile*.cpp, DestinationCommit*.cpp) and
// FolderHandle (FolderHandle*.cpp), each *Posix.cpp or *Win32.cpp. Paths are UTF-8. Every
// failing call leaves why in Error(), a value (FileError.h) that the caller puts in words.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FileError.h"
#include "FileIdentity.h"
#include "WriteBack.h"

// A folder held open (a descriptor on POSIX), shared by everything done in it: the walk
// that lists it and every destination replaced in it. What is done relative to it stays
// in this folder even when its path is renamed or swapped for a link meanwhile. Closed
// with the last holder.
class FolderHandle {
 public:
  // Takes over handle, an open folder.
  explicit FolderHandle(std::intptr_t handle) : handle_(handle) {}
  ~FolderHandle();
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;

  std::intptr_t Get() const { return handle_; }
  // Whether the folder forbids renaming or removing its entries (append-only or
  // immutable), asked of the system each time: the flags may change during a run. A
  // file system without such flags fixes nothing; where the flags cannot be read, false
  // with why in error (FolderFlagsUnknown), which the caller takes as a refusal.
  bool EntriesFixed(FileError& error) const;
#if defined(_WIN32)
  // Whether the folder has a default ACL, which new files in it inherit; asked each time.
  // A file system without ACLs has none; where it cannot be read, false with why in
  // error. A replacement looks at its own new file instead (CopyAccess.h).
  bool HasDefaultAcl(FileError& error) const;
#endif

 private:
  std::intptr_t handle_;
};
using SharedFolder = std::shared_ptr<const FolderHandle>;

#if defined(_WIN32)
// Opens the folder at path for use as a FolderHandle; null with why in error. (POSIX
// opens folders through its resolver, ResolvePath.h.)
SharedFolder OpenFolder(const std::string& path, FileError& error);
#endif

// Whether destinations are replaced inside a folder held open (DestinationFile::OpenIn):
// on POSIX; Windows replaces by path.
#if defined(_WIN32)
inline constexpr bool kReplacesInOpenFolders = false;
#else
inline constexpr bool kReplacesInOpenFolders = true;
#endif

// A file read as raw bytes, from start to end.
class SourceFile {
 public:
  SourceFile() = default;
  ~SourceFile();
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  // Opens path for reading. A directory is refused, and on Windows anything that is not a
  // file on disk (a device or pipe named directly might never end).
  bool Open(const std::string& path);
  // Reads standard input instead of a file, as raw bytes.
  bool OpenStandardInput();
  // Takes over a file that the caller has opened for reading (a descriptor on POSIX, a
  // HANDLE on Windows), closing it when done; size is its size if the caller knows it
  // (-1 otherwise), version what it was when opened (asked of the system if not given).
  void Adopt(std::intptr_t handle, std::int64_t size = -1, std::optional<FileVersion> version = std::nullopt);
  // The size in bytes of a regular file (as Open found it, or as Adopt was told); -1 for
  // a pipe or device, whose size is unknown.
  std::int64_t Size();
  // What a regular file was when it was opened, for DestinationFile::ExpectUnchanged;
  // nothing for a stream or device, or when the system cannot tell.
  std::optional<FileVersion> Version();
  // Reads up to count bytes, fewer only at the end of the data. Returns the number of
  // bytes read (0 at the end), or -1 on an error. On Windows a regular file ends at the
  // size it had when it was opened: what another program adds meanwhile is not read.
  std::int64_t Read(std::uint8_t* buffer, std::int64_t count);
  // Reads what one call of the system brings, up to count: from a pipe, what has arrived
  // so far (at least a byte, unless at the end), to be passed on at once. Returns as Read.
  std::int64_t ReadAvailable(std::uint8_t* buffer, std::int64_t count);
  // Asks for ContentDigest, before the first read of a file that is converted onto itself:
  // only then is it worth reading every byte a second time.
  void KeepDigest();
  // The open file (a descriptor on POSIX, a HANDLE on Windows), until Close.
  std::intptr_t Handle() const { return handle_; }
  // After KeepDigest, where the file's change time fell within a clock tick of its opening,
  // so that another program's write a moment later could leave its time stamps as they
  // were, the digest (ContentDigest.h) of every byte read so far, for
  // DestinationFile::ExpectContent; nothing otherwise, and on Windows.
  std::optional<std::uint64_t> ContentDigest() const { return digest_; }
  void Close();

  const FileError& Error() const { return error_; }

 private:
  std::intptr_t handle_ = -1;
  bool ownsHandle_ = false;
  std::optional<std::int64_t> size_;  // as Open found it; -1 for no regular file
  std::int64_t read_ = 0;             // Windows: bytes read so far, never past size_
  std::optional<FileVersion> version_;
  bool versionAsked_ = false;
  void NoteVersion(const FileVersion& version);  // POSIX
  std::optional<std::uint64_t> digest_;
  FileError error_;
};

// A destination that is replaced only once all of its new content is on disk: the bytes
// go to a new temporary file in the destination's folder, which FlushData brings to disk
// and PutInPlace moves over the destination. Until then the destination keeps its old
// content, and on any failure, or without PutInPlace, the temporary file is removed. On
// Linux the temporary file has no name until PutInPlace (O_TMPFILE), so not even a kill
// leaves it behind before that; where a temporary file has a name, it follows
// TemporaryName's pattern and is locked while it has it (POSIX), so that a later run can
// tell a leftover of a killed run from the file of a running one (RemoveLeftover).
//
// A read-only file, a directory and a folder whose entries cannot be renamed are refused.
// A symbolic link named by path has its target replaced and stays a link. An existing
// file keeps its permissions (set after the last write, so set-id bits survive), and on
// POSIX its owner and group, its ACL (exactly: none if it had none, whatever the
// folder's default) and its extended attributes; where any of these cannot be kept, the
// destination is refused and left as it was. A destination that exists but is not a
// regular file (a device, a pipe, /dev/stdout on a pipe) is written directly through the
// name given.
class DestinationFile {
 public:
  DestinationFile() = default;
  ~DestinationFile();
  DestinationFile(const DestinationFile&) = delete;
  DestinationFile& operator=(const DestinationFile&) = delete;

  // With followLink false, a symbolic link at path is refused instead of followed.
  bool Open(const std::string& path, bool followLink = true);
  // Opens the file name in folder, a link there refused: every step up to the rename
  // happens in that folder, whatever its path has become (POSIX; Windows walks by path).
  bool OpenIn(const SharedFolder& folder, const std::string& name);
  // Writes to standard output instead, as raw bytes.
  bool OpenStandardOutput();
  // Writes to a descriptor that the process has open (/dev/fd/N), as it stands.
  bool OpenDescriptor(std::intptr_t handle);
  // The destination is replaced only while it is still this version of the file (the one
  // that was read, when a file is converted onto itself): PutInPlace checks it just
  // before the rename, and leaves a file changed meanwhile as it is (Changed()).
  void ExpectUnchanged(const FileVersion& version) { expected_ = version; }
  // With ExpectUnchanged, the file must also still hold the bytes whose digest this is
  // (SourceFile::ContentDigest), read again just before the rename (POSIX).
  void ExpectContent(std::uint64_t digest) { expectedDigest_ = digest; }
  // The destination's file is open already as handle (the source, when a file is
  // converted onto itself), and is the file identity: its owner, ACL and attributes are
  // copied through that handle instead of one opened again, as long as the name still
  // leads to that file (POSIX). Given before OpenIn; the caller keeps it open until then.
  void OldFileOpen(std::intptr_t handle, const FileIdentity& identity) {
    oldFile_ = handle;
    oldIdentity_ = identity;
  }
  // Reserves disk space for size bytes ahead of the writes, where the file system can: a
  // full disk is found before anything is written, and the file is laid out in one piece.
  bool Reserve(std::int64_t size);
  // The bytes that a pipe written directly takes before a write waits for its reader: a
  // stream is read in pieces of that size, so that neither side of the pipe waits long.
  // 0 for anything else (and on Windows, which reads whole chunks for any destination).
  std::int64_t PipeCapacity() const;
  // Writes all count bytes, or fails.
  bool Write(const std::uint8_t* data, std::int64_t count);
  // Brings the written data to disk (a stream or device is handed its bytes only). False
  // if that fails, in which case the destination is as it was before Open.
  bool FlushData();
  // Puts the new file in place of the destination and, with syncFolder, brings the
  // rename to disk; without it the caller does (DurableBatch, a flush of the whole file
  // system). The data must be on disk already. False if any step fails, in which case the
  // destination is as it was before Open.
  bool PutInPlace(bool syncFolder = true);
  // FlushData, then PutInPlace: a file put in place by itself, on disk when this returns.
  // On POSIX, where the file system keeps one ordered log (OrderedLog.h), the data is
  // written out without a flush and the folder's flush after the rename is the only one.
  bool Commit();
  // Whether the temporary file has a name, which a kill would leave behind.
  bool TemporaryNamed() const { return !temporary_.empty(); }
  // The identity the new file keeps once it is in place, where Open learnt it on the way
  // (POSIX); empty otherwise, and for a stream or device written directly.
  std::optional<FileIdentity> NewFileIdentity() const { return newFile_; }
  // The number of bytes written since Open.
  std::int64_t Written() const { return written_; }
  // The open file (a descriptor on POSIX, a HANDLE on Windows), until PutInPlace or Discard.
  std::intptr_t Handle() const { return handle_; }
  // Whether OpenIn refused because the name is a symbolic link.
  bool FoundLink() const { return foundLink_; }
  // Whether PutInPlace refused because the destination changed since it was read.
  bool Changed() const { return changed_; }
  // Gives up: removes the temporary file and leaves the destination as it was.
  void Discard();

  const FileError& Error() const { return error_; }

 private:
  bool Fail(int error);  // the system's error number
  bool Fail(FileError error);
  bool ResolveTarget(const std::string& path, bool followLink);
  bool OpenSpecial(const std::string& path, bool followLink, const void* found);  // POSIX: struct stat
  bool CreateReplacement();
  bool KeepAccess(const void* old, const void* made);  // struct stat of each
  bool StillAsRead();
  bool FinishMode();
  bool LinkNewFile();
  bool RenameIntoPlace();

  std::intptr_t handle_ = -1;
  bool ownsHandle_ = false;
  bool replacing_ = false;  // writing a temporary file that PutInPlace moves into place
  bool targetExisted_ = false;
  std::uint32_t targetAttributes_ = 0;  // Windows: the old file's attributes that the new one keeps
  std::string targetSecurity_;          // Windows: the old file's security descriptor, kept too
  std::uint32_t targetMode_ = 0;        // POSIX: the permissions the new file must end with
  bool modeSettled_ = false;            // POSIX: the new file has them already
  std::string target_;                  // the file that is replaced (a link's target)
  std::string targetName_;              // its name in folder_
  SharedFolder folder_;                 // POSIX: the target's folder, which the temporary file is in
  bool unnamed_ = false;                // POSIX: the temporary file has no name yet (O_TMPFILE)
  std::string temporary_;               // the temporary file's name, once it has one
  FileError error_;
  // Windows: the old file's named streams (name, bytes), kept too.
  std::vector<std::pair<std::string, std::string>> targetStreams_;
  std::optional<FileIdentity> newFile_;
  std::intptr_t oldFile_ = -1;  // OldFileOpen
  std::optional<FileIdentity> oldIdentity_;
  std::optional<FileVersion> expected_;
  std::optional<std::uint64_t> expectedDigest_;
  bool changed_ = false;
  bool foundLink_ = false;
  WriteBack writeBack_;  // for a temporary file: written pieces leave the cache early
  std::int64_t written_ = 0;
};
