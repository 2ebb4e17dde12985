// Windows: putting a destination's new file in place, and bringing the move to disk.
#include <windows.h>

#include <optional>

#include "FileAccess.h"
#include "HandleWin32.h"
#include "TemporaryCleanup.h"
#include "WindowsText.h"

namespace {

// Brings a move into place to disk; ERROR_SUCCESS or why not. MOVEFILE_WRITE_THROUGH
// covers MoveFileExW on Windows, but ReplaceFileW has no such option
// (REPLACEFILE_WRITE_THROUGH is documented as unsupported) and Wine ignores the flag, so
// the file now in place is flushed: that writes its data and metadata; on NTFS its name
// is part of its metadata (its own record holds it) and the log that holds the folder's
// entry is written up to it; under Wine on ext4, the fsync of the renamed file commits the
// journal that holds the rename.
DWORD FlushInPlace(const std::wstring& target) {
  HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  const DWORD error = FlushFileBuffers(file) ? ERROR_SUCCESS : GetLastError();
  CloseHandle(file);
  return error;
}

}  // namespace

bool DestinationFile::FlushData() {
  HANDLE file = AsHandle(handle_);
  // Standard output is handed its bytes as by any filter; only a file of ours is flushed.
  if (ownsHandle_ && GetFileType(file) == FILE_TYPE_DISK && !FlushFileBuffers(file))
    return Fail(GetLastError());
  return true;
}

bool DestinationFile::Commit() { return FlushData() && PutInPlace(true); }

// syncFolder is not needed here: every move into place writes through by itself
// (FlushInPlace), since Windows has no flush of a folder or volume for the caller to do.
bool DestinationFile::PutInPlace(bool) {
  // A console event waits until the temporary file is renamed or removed.
  SignalsHeld held;
  HANDLE file = AsHandle(handle_);
  const bool owned = ownsHandle_;
  handle_ = -1;
  ownsHandle_ = false;
  if (!owned) return true;
  if (!CloseHandle(file)) return Fail(GetLastError());
  if (!replacing_) return true;
  TemporaryFileClosed(Wide(temporary_));
  return StillAsRead() && RenameIntoPlace();
}

// Whether the target is still the version that was read, when one is expected. Windows
// has no rename that checks its target, so a change in the moment between this check and
// the move is not seen; the target is not held open across the move, which Windows would
// refuse.
bool DestinationFile::StillAsRead() {
  if (!expected_) return true;
  HANDLE target = CreateFileW(Wide(target_).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (target == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return Fail(error);
  }
  std::optional<FileVersion> now;
  if (target != INVALID_HANDLE_VALUE) {
    now = VersionOf(target);
    const DWORD error = GetLastError();
    CloseHandle(target);
    if (!now) return Fail(error);
  }
  if (now == expected_) return true;
  changed_ = true;
  return Fail({FileReason::Changed});
}

// Moves the temporary file over the target, keeping its attributes, and brings the move
// to disk.
bool DestinationFile::RenameIntoPlace() {
  const std::wstring temporary = Wide(temporary_), target = Wide(target_);
  // ReplaceFile keeps the destination's attributes and security; a new file is moved.
  bool moved = targetExisted_ && ReplaceFileW(target.c_str(), temporary.c_str(), nullptr,
                                              REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
  if (!moved)
    moved =
        MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!moved) return Fail(GetLastError());
  ForgetTemporaryFile(temporary);
  replacing_ = false;
  temporary_.clear();
  // Wine's ReplaceFile does not carry the attributes over; set them again either way.
  if (targetExisted_) SetFileAttributesW(target.c_str(), targetAttributes_);
  const DWORD error = FlushInPlace(target);
  if (error == ERROR_SUCCESS) return true;
  // The old content is gone already: the reason says so.
  error_ = {FileReason::FlushFailedInPlace, static_cast<int>(error)};
  return false;
}
