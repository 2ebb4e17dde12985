// Windows: putting a destination's new file in place, and bringing the move to disk.
#include <windows.h>

#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "FileAccess.h"
#include "HandleWin32.h"
#include "TemporaryCleanup.h"
#include "WindowsText.h"

namespace {

bool SameName(const std::wstring& one, const std::wstring& other) {
  return CompareStringOrdinal(one.c_str(), -1, other.c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::wstring WithoutSeparator(std::wstring folder) {
  if (folder.size() > 1 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  return folder;
}

// The folder of temporary (a final path) when that is still the folder that target's path
// names: the folder may have been moved, or swapped for a link, since the file was made
// there. "" with why in error otherwise: a folder that is not found, or another folder
// found, means that it was moved or replaced.
std::wstring FolderOfTemporary(const std::wstring& temporary, const std::wstring& target, FileError& error) {
  const std::wstring folder = temporary.substr(0, temporary.find_last_of(L'\\'));
  const auto slash = target.find_last_of(L"\\/:");
  std::wstring named = slash == std::wstring::npos ? L"." : target.substr(0, slash + 1);
  if (named.back() == L':') named += L'.';
  const std::wstring now = FinalPathOf(named);
  const DWORD why = now.empty() ? GetLastError() : ERROR_SUCCESS;
  if (!now.empty() && SameName(WithoutSeparator(now), folder)) return folder;
  error = why == ERROR_SUCCESS || why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND
              ? FileError{FileReason::FolderMoved}
              : SystemError(static_cast<int>(why));
  return {};
}

// The system's own name for name in folder (a final path): under \??\ for a rename, which
// takes no other form, under \\?\ for the calls that take a Windows path.
std::wstring NtName(const std::wstring& folder, const std::wstring& name, bool rename) {
  const std::wstring path = folder + L"\\" + name;
  const std::wstring root = rename ? L"\\??\\" : L"\\\\?\\";
  return path.rfind(L"\\\\", 0) == 0 ? root + L"UNC" + path.substr(1) : root + path;
}

// Renames the open file to path (NtName's rename form); with replace, over what holds it.
DWORD RenameOpenFile(HANDLE file, const std::wstring& path, bool replace) {
  std::vector<BYTE> buffer(sizeof(FILE_RENAME_INFO) + path.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = replace;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(path.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
  return SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size()))
             ? ERROR_SUCCESS
             : GetLastError();
}

// Gives the open temporary file the name name in folder, where nothing had it when the
// destination was looked at: a second name that fails if anything holds the name now
// (even a link that leads nowhere, which a rename's own check may not see), then the
// temporary name goes through the handle. Where the file system has no second names
// (FAT), a rename that replaces nothing.
DWORD TakeFreeName(HANDLE file, const std::wstring& folder, const std::wstring& temporary,
                   const std::wstring& name) {
  if (CreateHardLinkW(NtName(folder, name, false).c_str(), NtName(folder, temporary, false).c_str(),
                      nullptr)) {
    FILE_DISPOSITION_INFO dispose{TRUE};
    SetFileInformationByHandle(file, FileDispositionInfo, &dispose, sizeof dispose);
    return ERROR_SUCCESS;
  }
  const DWORD error = GetLastError();
  if (error != ERROR_INVALID_FUNCTION && error != ERROR_NOT_SUPPORTED) return error;
  return RenameOpenFile(file, NtName(folder, name, true), false);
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

// syncFolder is not needed here: every move into place is brought to disk by itself (the
// flush of the file under its new name), since Windows has no flush of a folder or volume
// for the caller to do.
bool DestinationFile::PutInPlace(bool) {
  // A console event waits until the temporary file is renamed or removed.
  SignalsHeld held;
  if (!ownsHandle_) {
    handle_ = -1;
    return true;
  }
  if (!replacing_) {  // a device or pipe written directly
    const bool closed = CloseHandle(AsHandle(handle_));
    handle_ = -1;
    ownsHandle_ = false;
    return closed || Fail(GetLastError());
  }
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

// Moves the open temporary file over the target in one rename through its handle, in the
// folder it was made in: the target's name holds the old file or the new one at every
// moment, and any failure leaves the old one (ReplaceFileW would move it aside first, and
// may fail after that). The old file's access and attributes are on the new one already
// (CreateReplacement). A target that was not there is never replaced (TakeFreeName). Then
// the new file is flushed under its new name, which brings the rename to disk.
bool DestinationFile::RenameIntoPlace() {
  HANDLE file = AsHandle(handle_);
  const std::wstring target = Wide(target_), temporary = Wide(temporary_);
  FileError moved;
  const std::wstring folder = FolderOfTemporary(temporary, target, moved);
  if (folder.empty()) return Fail(std::move(moved));
  const std::wstring name = target.substr(target.find_last_of(L"\\/:") + 1);
  const DWORD error = targetExisted_ ? RenameOpenFile(file, NtName(folder, name, true), true)
                                     : TakeFreeName(file, folder, temporary.substr(folder.size() + 1), name);
  if (error != ERROR_SUCCESS) return Fail(error);
  ForgetTemporaryFile(temporary);
  replacing_ = false;
  temporary_.clear();
  const bool flushed = FlushFileBuffers(file);
  const DWORD flushError = GetLastError();
  CloseHandle(file);
  handle_ = -1;
  ownsHandle_ = false;
  if (flushed) return true;
  // The old content is gone already: the reason says so.
  error_ = {FileReason::FlushFailedInPlace, static_cast<int>(flushError)};
  return false;
}
