/*
 * Gives Windows file identities, a volume serial number with a 64-bit file index, for a path, an
 * open handle, or standard input or output. Each route ends in Identity, which asks
 * GetFileInformationByHandle; a path is opened just for that call.
 */
#include <windows.h>

#include "FileIdentity.h"
#include "WindowsText.h"

namespace {

std::optional<FileIdentity> Identity(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return std::nullopt;
  // The index comes in two 32-bit halves: high 1 and low 2 give 0x100000002.
  return FileIdentity{info.dwVolumeSerialNumber,
                      (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

std::optional<FileIdentity> DiskFileIdentity(DWORD stream) {
  const HANDLE handle = GetStdHandle(stream);
  // A console or pipe has no file identity, so only a disk file yields one.
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK)
    return std::nullopt;
  return Identity(handle);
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
