// Windows: reading a file through the wide API, so that any file name works whatever the
// system's code page. ReadFile moves raw bytes: no text-mode translation.
#include <windows.h>

#include <algorithm>
#include <optional>

#include "FileAccess.h"
#include "HandleWin32.h"
#include "WindowsText.h"

namespace {

// A file time (100 ns since 1601) in nanoseconds since 1970; 0 where the file system keeps
// none. Only compared for equality, so a time outside 1677..2262 may wrap.
std::int64_t Nanoseconds(const LARGE_INTEGER& time) {
  constexpr std::int64_t k1601To1970 = 116444736000000000;
  if (time.QuadPart == 0) return 0;
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(time.QuadPart - k1601To1970) * 100u);
}

}  // namespace

std::optional<FileVersion> VersionOf(HANDLE file) {
  if (GetFileType(file) != FILE_TYPE_DISK) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  FILE_BASIC_INFO times;
  if (!GetFileInformationByHandle(file, &info) ||
      !GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times))
    return std::nullopt;
  FileVersion version;
  version.identity = IdentityFromInformation(info);
  version.size = static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
  version.modified = Nanoseconds(times.LastWriteTime);
  version.changed = Nanoseconds(times.ChangeTime);
  return version;
}

std::wstring FinalPathOfHandle(HANDLE file) {
  std::wstring final(32768, L'\0');
  const DWORD length = GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()), 0);
  if (length == 0) return {};
  if (length >= final.size()) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return {};
  }
  final.resize(length);
  if (final.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\" + final.substr(7);
  if (final.rfind(L"\\\\?\\", 0) == 0) return final.substr(4);
  return final;
}

std::wstring FinalPathOf(const std::wstring& path) {
  HANDLE file =
      CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  const std::wstring final = FinalPathOfHandle(file);
  const DWORD error = GetLastError();
  CloseHandle(file);
  SetLastError(error);
  return final;
}

SourceFile::~SourceFile() { Close(); }

bool SourceFile::Open(const std::string& path) {
  Close();
  const std::wstring name = Wide(path);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    error_ = {FileReason::IsFolder};
    return false;
  }
  HANDLE file =
      CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (name.empty() || file == INVALID_HANDLE_VALUE) {
    error_ = SystemError(static_cast<int>(name.empty() ? ERROR_FILE_NOT_FOUND : GetLastError()));
    return false;
  }
  // A device or pipe named directly may never end (a Linux device node seen through Wine
  // is opened as the device): only a file on disk is read by its name.
  SetLastError(NO_ERROR);  // GetFileType sets it only when it fails
  if (GetFileType(file) != FILE_TYPE_DISK) {
    const DWORD error = GetLastError();
    CloseHandle(file);
    error_ = error == NO_ERROR ? FileError{FileReason::NotRegular} : SystemError(static_cast<int>(error));
    return false;
  }
  handle_ = FromHandle(file);
  ownsHandle_ = true;
  // Asked now, before anything is read: a change made while it is read must show. A file
  // whose version cannot be had would lose that check: it is not read.
  version_ = VersionOf(file);
  versionAsked_ = true;
  if (!version_) {
    error_ = SystemError(static_cast<int>(GetLastError()));
    Close();
    return false;
  }
  size_ = version_->size;
  return true;
}

void SourceFile::Adopt(std::intptr_t handle, std::int64_t, std::optional<FileVersion> version) {
  Close();
  handle_ = handle;
  ownsHandle_ = true;
  version_ = version ? version : VersionOf(AsHandle(handle));
  versionAsked_ = true;
  size_ = version_ ? version_->size : -1;
}

bool SourceFile::OpenStandardInput() {
  Close();
  handle_ = FromHandle(GetStdHandle(STD_INPUT_HANDLE));
  ownsHandle_ = false;
  if (!IsOpen(handle_)) {
    error_ = {FileReason::NoStandardInput};
    return false;
  }
  return true;
}

std::int64_t SourceFile::Size() {
  LARGE_INTEGER size;
  if (GetFileType(AsHandle(handle_)) != FILE_TYPE_DISK) {
    error_ = {FileReason::SizeUnknown};
    return -1;
  }
  if (!GetFileSizeEx(AsHandle(handle_), &size)) {
    error_ = SystemError(static_cast<int>(GetLastError()));
    return -1;
  }
  return size.QuadPart;
}

// Windows reads no file a second time: its time stamps are fine enough (100 ns).
void SourceFile::KeepDigest() {}

std::optional<FileVersion> SourceFile::Version() {
  if (!versionAsked_) {
    version_ = IsOpen(handle_) ? VersionOf(AsHandle(handle_)) : std::nullopt;
    versionAsked_ = true;
  }
  return version_;
}

std::int64_t SourceFile::ReadAvailable(std::uint8_t* buffer, std::int64_t count) {
  // A file ends where it ended when it was opened, whatever is added since.
  if (size_ && *size_ >= 0) count = std::min(count, std::max<std::int64_t>(*size_ - read_, 0));
  if (count == 0) return 0;
  DWORD got = 0;
  if (!ReadFile(AsHandle(handle_), buffer, static_cast<DWORD>(std::min<std::int64_t>(count, kMaxChunk)), &got,
                nullptr)) {
    const DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE) return 0;  // the writing end closed: end of data
    error_ = SystemError(static_cast<int>(error));
    return -1;
  }
  read_ += got;
  return got;
}

std::int64_t SourceFile::Read(std::uint8_t* buffer, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    const std::int64_t got = ReadAvailable(buffer + done, count - done);
    if (got < 0) return -1;
    if (got == 0) break;
    done += got;
  }
  return done;
}

void SourceFile::Close() {
  if (ownsHandle_ && IsOpen(handle_)) CloseHandle(AsHandle(handle_));
  handle_ = -1;
  ownsHandle_ = false;
  version_.reset();
  versionAsked_ = false;
  size_.reset();
  read_ = 0;
}
