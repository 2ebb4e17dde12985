// Windows: a folder held open by its handle.
#include <windows.h>

#include "FileAccess.h"
#include "HandleWin32.h"
#include "WindowsText.h"

// Nothing here forbids renaming a folder's entries but the folder's ACL, and a refused
// move says so itself.
bool FolderHandle::EntriesFixed(FileError&) const { return false; }
// A replaced file gets the old file's security descriptor (KeepAccessWin32.cpp), not the
// folder's inheritable entries; only a new file inherits them, as any new file does.
bool FolderHandle::HasDefaultAcl(FileError&) const { return false; }

FolderHandle::~FolderHandle() {
  if (IsOpen(handle_)) CloseHandle(AsHandle(handle_));
}

SharedFolder OpenFolder(const std::string& path, FileError& error) {
  const std::wstring name = Wide(path);
  HANDLE folder = name.empty()
                      ? INVALID_HANDLE_VALUE
                      : CreateFileW(name.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, kShareAll,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) {
    error = SystemError(static_cast<int>(name.empty() ? ERROR_PATH_NOT_FOUND : GetLastError()));
    return nullptr;
  }
  auto shared = std::make_shared<const FolderHandle>(FromHandle(folder));
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(folder, &info)) {
    error = SystemError(static_cast<int>(GetLastError()));
    return nullptr;
  }
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    error = {FileReason::NotFolder};
    return nullptr;
  }
  return shared;
}
