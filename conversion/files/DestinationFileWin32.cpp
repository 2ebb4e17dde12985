// Windows: replacing a destination through the wide API, so that any file name works
// whatever the system's code page. WriteFile moves raw bytes: no text-mode translation.
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <optional>
#include <utility>
#include <vector>

#include "FileAccess.h"
#include "HandleWin32.h"
#include "KeepAccessWin32.h"
#include "LinkTarget.h"
#include "TemporaryCleanup.h"
#include "TemporaryName.h"
#include "WindowsText.h"

namespace {

// The folder part of path, ready to have a name appended: "" for a name in the current
// folder, "C:" for one in drive C:'s current folder ("." would make "..NAME").
std::wstring Folder(const std::wstring& path) {
  const auto slash = path.find_last_of(L"\\/:");
  if (slash == std::wstring::npos) return L"";
  return path.substr(0, slash + 1);
}

std::wstring BaseName(const std::wstring& path) {
  const auto slash = path.find_last_of(L"\\/:");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// A final path in a form that opens also beyond MAX_PATH characters.
std::wstring LongForm(const std::wstring& final) {
  if (final.size() < MAX_PATH) return final;
  return final.rfind(L"\\\\", 0) == 0 ? L"\\\\?\\UNC" + final.substr(1) : L"\\\\?\\" + final;
}

// The file that an existing path finally names, links followed, read from the open file
// (so also a link that the system shows as a plain file: Wine shows a Linux link so). The
// path itself for a device or pipe; "" with GetLastError set when a file's cannot be had.
std::wstring FinalPath(const std::wstring& path) {
  HANDLE file =
      CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  const std::wstring final = GetFileType(file) == FILE_TYPE_DISK ? FinalPathOfHandle(file) : path;
  const DWORD error = GetLastError();
  CloseHandle(file);
  SetLastError(error);
  return final;
}

// Whether path is the file final itself rather than a link to it: the final path of the
// folder that holds it, joined with its name, is final. So a folder named by a short name,
// another drive letter, a subst drive or a link still holds its files under their names.
bool IsFinalPath(const std::wstring& path, const std::wstring& final) {
  std::wstring folder = Folder(path);
  if (folder.empty()) folder = L".";
  std::wstring expected = FinalPathOf(folder);
  if (expected.empty()) return false;
  if (expected.back() != L'\\') expected += L'\\';
  expected += BaseName(path);
  return CompareStringOrdinal(expected.c_str(), -1, final.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Whether path, an existing name of attributes whose final path cannot be had (error), is
// a link to a missing file. A link to a folder is left alone: no file is made for it.
bool IsDanglingLink(DWORD attributes, DWORD error) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND);
}

// The fixed part of a symbolic link's reparse data (REPARSE_DATA_BUFFER, whose declaration
// the Win32 headers keep in the driver kit); the names follow it.
struct SymbolicLinkHeader {
  ULONG tag;
  USHORT dataLength;
  USHORT reserved;
  USHORT substituteOffset, substituteLength, printOffset, printLength;
  ULONG flags;
};

// The name at offset and length (bytes) in the names that follow the header; false when
// it does not lie within the got bytes.
bool NameAt(const std::vector<BYTE>& data, DWORD got, USHORT offset, USHORT length, std::wstring& name) {
  const std::size_t start = sizeof(SymbolicLinkHeader) + offset;
  if (start + length > got || length % sizeof(wchar_t) != 0) return false;
  name.resize(length / sizeof(wchar_t));
  std::memcpy(name.data(), data.data() + start, length);
  return true;
}

std::optional<LinkTarget> Unread(FileError& reason, FileError why) {
  reason = std::move(why);
  return std::nullopt;
}

FileError SystemFailure(DWORD error) { return SystemError(static_cast<int>(error)); }

bool NotThere(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Where the symbolic link at path leads, read from the link itself (opened, not followed).
// Nothing, with why in reason, when it is no symbolic link or cannot be read.
std::optional<LinkTarget> ReadSymbolicLink(const std::wstring& path, FileError& reason) {
  HANDLE link = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (link == INVALID_HANDLE_VALUE) return Unread(reason, SystemFailure(GetLastError()));
  std::vector<BYTE> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD got = 0;
  const bool read = DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                                    static_cast<DWORD>(data.size()), &got, nullptr);
  const DWORD error = GetLastError();
  const std::wstring own = read ? FinalPathOfHandle(link) : L"";
  const DWORD finalError = GetLastError();
  CloseHandle(link);
  if (!read) return Unread(reason, SystemFailure(error));
  if (own.empty()) return Unread(reason, SystemFailure(finalError));
  SymbolicLinkHeader header{};
  std::memcpy(&header, data.data(), std::min<std::size_t>(got, sizeof header));
  std::wstring substitute, print;
  if (got < sizeof header || header.tag != IO_REPARSE_TAG_SYMLINK ||
      !NameAt(data, got, header.substituteOffset, header.substituteLength, substitute) ||
      !NameAt(data, got, header.printOffset, header.printLength, print))
    return Unread(reason, {FileReason::LinkUnknown, ERROR_FILE_NOT_FOUND});
  return SymbolicLinkTarget(Narrow(own), Narrow(substitute), Narrow(print),
                            header.flags & SYMLINK_FLAG_RELATIVE);
}

// Follows, link by link as the system would, symbolic links whose file is missing, from
// target (one such link) to the name they finally lead to: the new file is made there and
// the links stay links. No error, or why not.
FileError FollowDanglingLinks(std::wstring& target, DWORD& attributes) {
  constexpr int kMaxLinks = 63;  // the system's own limit on reparse points in one name
  for (int hops = 0; hops < kMaxLinks; ++hops) {
    FileError reason;
    const std::optional<LinkTarget> next = ReadSymbolicLink(target, reason);
    if (!next) return reason;
    if (next->path.empty()) return {FileReason::LinkNotPlaceable, 0, next->refusal};
    target = Wide(next->path);
    attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
      return GetLastError() == ERROR_FILE_NOT_FOUND ? FileError{} : SystemFailure(GetLastError());
    const std::wstring final = FinalPath(target);
    if (final.empty() && IsDanglingLink(attributes, GetLastError())) continue;
    // Made meanwhile: a link to it is followed as any other.
    if (!final.empty() && final != target && !IsFinalPath(target, final)) {
      target = LongForm(final);
      attributes = GetFileAttributesW(target.c_str());
    }
    return {};
  }
  return SystemFailure(ERROR_CANT_RESOLVE_FILENAME);
}

}  // namespace

std::wstring MissingLinkTargetOf(const std::wstring& path, FileError& reason) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES && !NotThere(GetLastError())) {
    reason = SystemFailure(GetLastError());  // not knowing is not "nothing there"
    return L"";
  }
  if (attributes == INVALID_FILE_ATTRIBUTES || !FinalPath(path).empty() ||
      !IsDanglingLink(attributes, GetLastError()))
    return path;
  std::wstring target = path;
  reason = FollowDanglingLinks(target, attributes);
  return reason ? L"" : target;
}

namespace {

// Whether the existing file target (no folder) may be written: no error, or why not. Opens
// it, and reads from that open file what the new file keeps of it (kept). A device or a
// pipe is left open here, to be written directly (direct).
FileError CheckExisting(const std::wstring& target, DWORD attributes, HANDLE& direct, KeptAccess& kept) {
  // Checked here because the move into place would replace a read-only file where the
  // system does not enforce the attribute (Wine running as root does not).
  if (attributes & FILE_ATTRIBUTE_READONLY) return SystemFailure(ERROR_ACCESS_DENIED);
  HANDLE existing =
      CreateFileW(target.c_str(), GENERIC_WRITE | READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (existing == INVALID_HANDLE_VALUE) return SystemFailure(GetLastError());
  if (GetFileType(existing) != FILE_TYPE_DISK) {
    direct = existing;
    return {};
  }
  FileError error;
  ReadAccess(existing, target, kept, error);
  CloseHandle(existing);
  return error;
}

// Gives up on the temporary file through its open handle, never by its name, which may
// lead elsewhere by now: its content goes first, so that even where the system cannot
// remove it any more (Wine, once its folder has moved) it holds nothing.
void RemoveThroughHandle(HANDLE file) {
  FILE_END_OF_FILE_INFO end{};
  SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end);
  FILE_DISPOSITION_INFO dispose{TRUE};
  SetFileInformationByHandle(file, FileDispositionInfo, &dispose, sizeof dispose);
}

}  // namespace

DestinationFile::~DestinationFile() { Discard(); }

bool DestinationFile::Open(const std::string& path, bool followLink) {
  Discard();
  changed_ = false;
  if (!ResolveTarget(path, followLink)) return false;
  return IsOpen(handle_) || CreateReplacement();
}

// Finds the file to replace (a link's target) and whether it may be replaced. A device or
// a pipe cannot be: it is opened here, to take the bytes as they come.
bool DestinationFile::ResolveTarget(const std::string& path, bool followLink) {
  std::wstring target = Wide(path);
  if (target.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  DWORD attributes = GetFileAttributesW(target.c_str());
  targetExisted_ = attributes != INVALID_FILE_ATTRIBUTES;
  // Only "not found" means there is none; any other failure to look is no answer.
  if (!targetExisted_ && !NotThere(GetLastError())) return Fail(GetLastError());
  if (targetExisted_ && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    // A link's target is replaced, never the link: the move into place over a link would
    // take the link's name.
    const std::wstring final = FinalPath(target);
    const bool dangling = final.empty() && IsDanglingLink(attributes, GetLastError());
    if (dangling && !followLink) return Fail(ERROR_CANT_ACCESS_FILE);
    error_ = dangling        ? FollowDanglingLinks(target, attributes)
             : final.empty() ? FileError{FileReason::LinkUnknown, static_cast<int>(GetLastError())}
                             : FileError{};
    if (error_) return false;
    targetExisted_ = attributes != INVALID_FILE_ATTRIBUTES;
    if (!dangling && final != target && !IsFinalPath(target, final)) {
      if (!followLink) return Fail(ERROR_CANT_ACCESS_FILE);
      target = LongForm(final);
      attributes = GetFileAttributesW(target.c_str());
      targetExisted_ = attributes != INVALID_FILE_ATTRIBUTES;
      if (!targetExisted_) return Fail(GetLastError());
    }
  }
  target_ = Narrow(target);
  if (!targetExisted_) return true;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    error_ = {FileReason::IsFolder};
    return false;
  }
  HANDLE direct = INVALID_HANDLE_VALUE;
  KeptAccess kept;
  if (FileError error = CheckExisting(target, attributes, direct, kept)) return Fail(std::move(error));
  targetSecurity_ = std::move(kept.security);
  targetAttributes_ = kept.attributes;
  targetStreams_.clear();
  for (auto& [name, bytes] : kept.streams) targetStreams_.emplace_back(Narrow(name), std::move(bytes));
  if (direct != INVALID_HANDLE_VALUE) {
    handle_ = FromHandle(direct);
    ownsHandle_ = true;
  }
  return true;
}

// Makes the temporary file beside the target, under TemporaryName's pattern. Opened with
// no sharing, so no other program (nor a later run cleaning up) can touch it meanwhile. It
// takes the old file's access list and attributes before anything is written to it, so
// that no one reads the new content whom the old file kept out.
bool DestinationFile::CreateReplacement() {
  const std::wstring target = Wide(target_);
  HANDLE file = INVALID_HANDLE_VALUE;
  std::string name;
  SignalsHeld held;  // a console event finds the name registered or not yet made
  const bool made = MakeUnderTemporaryName(
      Narrow(BaseName(target)), name,
      [&](const std::string& candidate) {
        file = CreateFileW((Folder(target) + Wide(candidate)).c_str(),
                           GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        return file != INVALID_HANDLE_VALUE;
      },
      [] { return GetLastError() == ERROR_FILE_EXISTS; });
  if (!made) return Fail(GetLastError());
  handle_ = FromHandle(file);
  ownsHandle_ = true;
  replacing_ = true;
  // Where it was made, read from the file itself: the rename happens in that folder, and
  // only while the target's path still names it (DestinationCommitWin32.cpp).
  const std::wstring where = FinalPathOfHandle(file);
  if (where.empty()) return Fail(GetLastError());
  temporary_ = Narrow(where);
  RegisterTemporaryFile(handle_, where);
  FileError error;
  if (!targetExisted_) return true;
  KeptAccess kept{targetSecurity_, targetAttributes_, {}};
  for (auto& [name, bytes] : targetStreams_) kept.streams.emplace_back(Wide(name), std::move(bytes));
  targetStreams_.clear();
  if (!::KeepAccess(file, kept, error) || !KeepStreams(LongForm(where), kept, error))
    return Fail(std::move(error));
  return true;
}

bool DestinationFile::OpenIn(const SharedFolder&, const std::string&) {
  Discard();
  changed_ = false;
  // The Windows walk hands over paths (Open); nothing here opens a file by a folder handle.
  error_ = {FileReason::FolderHandleUnsupported};
  return false;
}

bool DestinationFile::OpenDescriptor(std::intptr_t handle) {
  Discard();
  changed_ = false;
  if (!IsOpen(handle) || (GetFileType(AsHandle(handle)) == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR))
    return Fail(ERROR_INVALID_HANDLE);
  // Not ours: written as it stands, neither flushed nor closed, as standard output is.
  handle_ = handle;
  ownsHandle_ = false;
  return true;
}

bool DestinationFile::OpenStandardOutput() {
  Discard();
  handle_ = FromHandle(GetStdHandle(STD_OUTPUT_HANDLE));
  ownsHandle_ = false;
  if (!IsOpen(handle_)) {
    error_ = {FileReason::NoStandardOutput};
    return false;
  }
  return true;
}

std::int64_t DestinationFile::PipeCapacity() const { return 0; }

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
    const DWORD ask = static_cast<DWORD>(std::min<std::int64_t>({count - done, kMaxChunk, room}));
    DWORD put = 0;
    if (!WriteFile(AsHandle(handle_), data + done, ask, &put, nullptr) || put == 0) {
      const DWORD error = GetLastError();
      error_ = SystemFailure(error ? error : ERROR_WRITE_FAULT);
      return false;
    }
    done += put;
    written_ += put;
    if (replacing_ && !writeBack_.Advance(handle_, written_, error_)) return false;
  }
  return true;
}

bool DestinationFile::Fail(int error) { return Fail(SystemError(error)); }

bool DestinationFile::Fail(FileError error) {
  error_ = std::move(error);
  Discard();
  return false;
}

void DestinationFile::Discard() {
  SignalsHeld held;
  if (replacing_ && IsOpen(handle_)) RemoveThroughHandle(AsHandle(handle_));
  if (ownsHandle_ && IsOpen(handle_)) CloseHandle(AsHandle(handle_));
  handle_ = -1;
  ownsHandle_ = false;
  if (replacing_) ForgetTemporaryFile(Wide(temporary_));
  replacing_ = false;
  temporary_.clear();
  writeBack_ = WriteBack();
  written_ = 0;
}
