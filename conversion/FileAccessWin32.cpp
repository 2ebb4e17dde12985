// Win32 file access through the wide API, so that any file name works whatever the
// system's code page. ReadFile and WriteFile move raw bytes: no text-mode translation.
#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "FileAccess.h"
#include "TemporaryName.h"
#include "WindowsText.h"

namespace {

// ReadFile and WriteFile take a DWORD count, so each request is split into pieces of at most 1
// GiB.
constexpr DWORD kMaxChunk = 1u << 30;

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
std::intptr_t FromHandle(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }
// Both -1 (INVALID_HANDLE_VALUE as an integer) and 0 count as no handle; GetStdHandle gives null
// when the process has no such stream.
bool IsOpen(std::intptr_t handle) { return handle != -1 && handle != 0; }

// Keeps the trailing separator, so a name can be appended directly: L"C:\\out\\a.bin" gives
// L"C:\\out\\".
std::wstring Folder(const std::wstring& path) {
  const auto slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return L".";
  return path.substr(0, slash + 1);
}

std::wstring BaseName(const std::wstring& path) {
  const auto slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The file a symbolic link or junction finally names; the path itself for anything else.
std::wstring FinalPath(const std::wstring& path) {
  // Opened with no access rights, only to ask for the final path; CreateFileW follows the reparse
  // point. If it cannot be opened, the path is used unchanged.
  HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return path;
  std::wstring final(32768, L'\0');
  const DWORD length = GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()), 0);
  CloseHandle(file);
  // A failed query, or a result that does not fit in the 32768 characters, falls back to the path
  // as given.
  if (length == 0 || length >= final.size()) return path;
  final.resize(length);
  return final;
}

}  // namespace

// Windows has no signal mask to hold around a temporary name, so this does nothing.
SignalsHeld::SignalsHeld() = default;
SignalsHeld::~SignalsHeld() = default;

SourceFile::~SourceFile() { Close(); }

bool SourceFile::Open(const std::string& path) {
  Close();
  const std::wstring name = Wide(path);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  // A directory is refused before CreateFileW. If the attributes cannot be read, CreateFileW is
  // left to report the error.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    error_ = "Is a directory";
    return false;
  }
  HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  // An empty name is reported as not found, whatever error CreateFileW gave.
  if (name.empty() || file == INVALID_HANDLE_VALUE) {
    error_ = SystemReason(name.empty() ? ERROR_FILE_NOT_FOUND : GetLastError());
    return false;
  }
  handle_ = FromHandle(file);
  ownsHandle_ = true;
  return true;
}

// The size is ignored; Size always asks the handle.
void SourceFile::Adopt(std::intptr_t handle, std::int64_t) {
  Close();
  handle_ = handle;
  ownsHandle_ = true;
}

bool SourceFile::OpenStandardInput() {
  Close();
  handle_ = FromHandle(GetStdHandle(STD_INPUT_HANDLE));
  ownsHandle_ = false;
  if (!IsOpen(handle_)) {
    error_ = "no standard input";
    return false;
  }
  return true;
}

std::int64_t SourceFile::Size() {
  LARGE_INTEGER size;
  // Only a disk file has a size; a pipe or a console gives -1 with a reason.
  if (GetFileType(AsHandle(handle_)) != FILE_TYPE_DISK) {
    error_ = "size unknown: not a regular file";
    return -1;
  }
  if (!GetFileSizeEx(AsHandle(handle_), &size)) {
    error_ = SystemReason(GetLastError());
    return -1;
  }
  return size.QuadPart;
}

std::int64_t SourceFile::Read(std::uint8_t* buffer, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    // The loop runs until count bytes are read, the data ends or an error occurs. A short total is
    // returned as it is, so callers compare it with count.
    const DWORD ask = static_cast<DWORD>(std::min<std::int64_t>(count - done, kMaxChunk));
    DWORD got = 0;
    if (!ReadFile(AsHandle(handle_), buffer + done, ask, &got, nullptr)) {
      const DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE) break;  // the writing end closed: end of data
      error_ = SystemReason(error);
      return -1;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

void SourceFile::Close() {
  if (ownsHandle_ && IsOpen(handle_)) CloseHandle(AsHandle(handle_));
  handle_ = -1;
  ownsHandle_ = false;
}

DestinationFile::~DestinationFile() { Discard(); }

bool DestinationFile::Open(const std::string& path, bool followLink) {
  Discard();
  std::wstring target = Wide(path);
  if (target.empty()) {
    error_ = SystemReason(ERROR_PATH_NOT_FOUND);
    return false;
  }
  DWORD attributes = GetFileAttributesW(target.c_str());
  targetExisted_ = attributes != INVALID_FILE_ATTRIBUTES;
  // With followLink false, a link or junction is refused. Otherwise the file it names is the one
  // replaced, or created if it is missing.
  if (targetExisted_ && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    if (!followLink) {
      error_ = SystemReason(ERROR_CANT_ACCESS_FILE);
      return false;
    }
    target = FinalPath(target);
    attributes = GetFileAttributesW(target.c_str());
    targetExisted_ = attributes != INVALID_FILE_ATTRIBUTES;
  }
  if (targetExisted_) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      error_ = "Is a directory";
      return false;
    }
    // Checked here because the move below would replace a read-only file where the
    // system does not enforce the attribute (Wine running as root does not).
    if (attributes & FILE_ATTRIBUTE_READONLY) {
      error_ = SystemReason(ERROR_ACCESS_DENIED);
      return false;
    }
    // Opening for writing proves the file can be written before any temporary is made, and shows
    // whether it is a disk file.
    HANDLE existing = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
      error_ = SystemReason(GetLastError());
      return false;
    }
    if (GetFileType(existing) != FILE_TYPE_DISK) {
      // A device or a pipe cannot be replaced; it takes the bytes as they come.
      handle_ = FromHandle(existing);
      ownsHandle_ = true;
      return true;
    }
    // A disk file is only replaced by the move in Commit, so this handle is not kept.
    CloseHandle(existing);
  }
  const std::string baseName = Narrow(BaseName(target));
  // CREATE_NEW fails with ERROR_FILE_EXISTS when a name is taken, and then another name is tried,
  // up to 100 times; any other error ends the search. A share mode of 0 keeps others out of the
  // file while it is written.
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::wstring name = Folder(target) + Wide(TemporaryName(baseName));
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      handle_ = FromHandle(file);
      ownsHandle_ = true;
      replacing_ = true;
      target_ = Narrow(target);
      // Saved so that Commit can set the old file's attributes on the replacement.
      targetAttributes_ = targetExisted_ ? attributes : FILE_ATTRIBUTE_NORMAL;
      temporary_ = Narrow(name);
      return true;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  error_ = SystemReason(GetLastError());
  return false;
}

bool DestinationFile::OpenStandardOutput() {
  Discard();
  handle_ = FromHandle(GetStdHandle(STD_OUTPUT_HANDLE));
  ownsHandle_ = false;
  if (!IsOpen(handle_)) {
    error_ = "no standard output";
    return false;
  }
  return true;
}

bool DestinationFile::Reserve(std::int64_t size) {
  FILE_ALLOCATION_INFO allocation{};
  allocation.AllocationSize.QuadPart = size;
  // Best effort: not every file system or Windows version takes the hint.
  if (replacing_ && size > 0)
    SetFileInformationByHandle(AsHandle(handle_), FileAllocationInfo, &allocation, sizeof allocation);
  return true;
}

bool DestinationFile::Write(const std::uint8_t* data, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    // A temporary file is written up to each piece's end, then the piece goes to disk.
    const std::int64_t room = replacing_ ? writeBack_.PieceEnd() - written_ : kMaxChunk;
    // The write stops at the current piece's end, at kMaxChunk, or at what is left, whichever
    // comes first.
    const DWORD ask = static_cast<DWORD>(std::min<std::int64_t>({count - done, kMaxChunk, room}));
    DWORD put = 0;
    // A write that puts nothing counts as a failure; if the system gives no error,
    // ERROR_WRITE_FAULT is reported.
    if (!WriteFile(AsHandle(handle_), data + done, ask, &put, nullptr) || put == 0) {
      const DWORD error = GetLastError();
      error_ = SystemReason(error ? error : ERROR_WRITE_FAULT);
      return false;
    }
    done += put;
    written_ += put;
    if (replacing_ && !writeBack_.Advance(handle_, written_, error_)) return false;
  }
  return true;
}

bool DestinationFile::Commit(Flush flush) {
  HANDLE file = AsHandle(handle_);
  // Standard output is handed its bytes as by any filter; only a file of ours is flushed.
  if (flush == Flush::Now && ownsHandle_ && GetFileType(file) == FILE_TYPE_DISK && !FlushFileBuffers(file)) {
    error_ = SystemReason(GetLastError());
    Discard();
    return false;
  }
  // Whether the handle was ours is taken before it is cleared. Standard output ends here and is
  // never closed.
  const bool owned = ownsHandle_;
  handle_ = -1;
  ownsHandle_ = false;
  if (!owned) return true;
  // The temporary was opened without sharing, so it is closed before it is moved.
  if (!CloseHandle(file)) {
    error_ = SystemReason(GetLastError());
    Discard();
    return false;
  }
  // A device or pipe opened directly has no temporary to move.
  if (!replacing_) return true;
  const std::wstring temporary = Wide(temporary_), target = Wide(target_);
  // ReplaceFile keeps the destination's attributes and security; a new file is moved.
  bool moved = targetExisted_ && ReplaceFileW(target.c_str(), temporary.c_str(), nullptr,
                                              REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
  // If the target is new or ReplaceFileW fails, the temporary is moved over the name, writing
  // through to disk.
  if (!moved)
    moved = MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  // Discard then deletes the temporary, so nothing is left behind on failure.
  if (!moved) {
    error_ = SystemReason(GetLastError());
    Discard();
    return false;
  }
  // Wine's ReplaceFile does not carry the attributes over; set them again either way.
  if (targetExisted_) SetFileAttributesW(target.c_str(), targetAttributes_);
  // Once moved, the temporary no longer exists under its name; clearing replacing_ keeps a later
  // Discard from deleting it.
  replacing_ = false;
  temporary_.clear();
  return true;
}

void DestinationFile::Discard() {
  if (ownsHandle_ && IsOpen(handle_)) CloseHandle(AsHandle(handle_));
  handle_ = -1;
  ownsHandle_ = false;
  // The handle is closed first: a temporary opened without sharing cannot be deleted while it is
  // open.
  if (replacing_) DeleteFileW(Wide(temporary_).c_str());
  replacing_ = false;
  temporary_.clear();
  // The write-back state and byte count start again from zero for the next Open.
  writeBack_ = WriteBack();
  written_ = 0;
}
