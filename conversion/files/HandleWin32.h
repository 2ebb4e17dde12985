// Windows: what the file access's Win32 files share (SourceFileWin32.cpp,
// DestinationFileWin32.cpp, FolderHandleWin32.cpp).
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "FileError.h"
#include "FileIdentity.h"

// The most bytes one ReadFile or WriteFile call is asked for.
inline constexpr DWORD kMaxChunk = 1u << 30;
inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

inline HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
inline std::intptr_t FromHandle(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }
inline bool IsOpen(std::intptr_t handle) { return handle != -1 && handle != 0; }

// A file's identity as the system gives it: its volume serial number and file index.
inline FileIdentity IdentityFromInformation(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// What the open file is now (FileIdentity.h, FileVersion); nothing for a pipe or device, or
// when the system cannot tell (GetLastError says why). The one reading of a version, so
// that a source's and a destination's compare equal exactly when nothing changed.
std::optional<FileVersion> VersionOf(HANDLE file);

// The path by which the system finally reaches the open file or folder, links of every
// kind resolved, without the "\\?\" prefix ("\\?\UNC\host\share" as "\\host\share"); ""
// when it cannot be had (GetLastError says why).
std::wstring FinalPathOfHandle(HANDLE file);
// The same for path, opened without any access asked (so also a locked file).
std::wstring FinalPathOf(const std::wstring& path);

// Where a destination path leads when it is a symbolic link (or a chain of them) to a
// missing file: that file, which the destination makes there ("\\?\" form); path itself
// otherwise. "" with why in reason when such a link cannot be followed exactly.
std::wstring MissingLinkTargetOf(const std::wstring& path, FileError& reason);
