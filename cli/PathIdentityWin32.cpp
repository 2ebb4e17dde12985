#include <windows.h>

#include <cstring>

#include "HandleWin32.h"
#include "PathIdentity.h"
#include "WindowsText.h"

namespace {

std::optional<FileIdentity> Identity(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return std::nullopt;
  return IdentityFromInformation(info);
}

// From FILE_ID_INFO, the file index (the low 64 bits of its id, which are the index that
// GetFileInformationByHandle gives) without the volume (0, unknown): Wine gives this much
// for a handle made from a Linux descriptor.
std::optional<FileIdentity> IndexOnlyIdentity(HANDLE file) {
  FILE_ID_INFO info;
  if (!GetFileInformationByHandleEx(file, FileIdInfo, &info, sizeof info)) return std::nullopt;
  std::uint64_t low = 0;
  std::memcpy(&low, info.FileId.Identifier, sizeof low);
  return FileIdentity{0, low};
}

std::optional<FileIdentity> DiskFileIdentity(DWORD stream) {
  const HANDLE handle = GetStdHandle(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK)
    return std::nullopt;
  if (const auto identity = Identity(handle)) return identity;
  return IndexOnlyIdentity(handle);
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  // No access is asked for: the identity of a file that is locked or unreadable is had too.
  HANDLE file = CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  const auto identity = Identity(file);
  CloseHandle(file);
  return identity;
}

std::optional<FileIdentity> IdentityOfHandle(std::intptr_t handle) {
  return Identity(reinterpret_cast<HANDLE>(handle));
}

std::optional<FileIdentity> IdentityOfStandardInput() { return DiskFileIdentity(STD_INPUT_HANDLE); }
std::optional<FileIdentity> IdentityOfStandardOutput() { return DiskFileIdentity(STD_OUTPUT_HANDLE); }
std::optional<FileIdentity> IdentityOfStandardError() { return DiskFileIdentity(STD_ERROR_HANDLE); }

bool SameStreamFile(const std::optional<FileIdentity>& stream, const std::optional<FileIdentity>& other) {
  if (!stream || !other) return false;
  const bool volumeKnown = stream->volume != 0 && other->volume != 0;
  return stream->index == other->index && (!volumeKnown || stream->volume == other->volume);
}
