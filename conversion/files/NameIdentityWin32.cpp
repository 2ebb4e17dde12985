// Windows: the name opened with no access asked (so also a file that another program
// holds locked), and its volume serial number and file index asked of that handle.
#include <windows.h>

#include "HandleWin32.h"
#include "NameIdentity.h"
#include "WindowsText.h"

std::optional<FileIdentity> IdentityOfName(const std::string& path, FileError& error) {
  HANDLE file = CreateFileW(Wide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // Only these say that no file is there: anything else is not known.
    const DWORD why = GetLastError();
    if (why != ERROR_FILE_NOT_FOUND && why != ERROR_PATH_NOT_FOUND) error = SystemError(static_cast<int>(why));
    return std::nullopt;
  }
  const bool disk = GetFileType(file) == FILE_TYPE_DISK;
  BY_HANDLE_FILE_INFORMATION info;
  const bool asked = disk && GetFileInformationByHandle(file, &info);
  const DWORD why = GetLastError();
  CloseHandle(file);
  if (!disk) return std::nullopt;  // a device or a pipe
  if (!asked) {
    error = SystemError(static_cast<int>(why));
    return std::nullopt;
  }
  return IdentityFromInformation(info);
}
