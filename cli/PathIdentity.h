// The identity (FileIdentity.h) of the file that a path, an open file or a standard
// stream names. PathIdentityPosix.cpp, PathIdentityWin32.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "FileIdentity.h"

// The identity of the file that path names, links followed; nothing if it cannot be had.
std::optional<FileIdentity> IdentityOf(const std::string& path);

// The identity of an open file (a descriptor on POSIX, a HANDLE on Windows).
std::optional<FileIdentity> IdentityOfHandle(std::intptr_t handle);

// The identity of standard input, output or error when it is a regular file; nothing otherwise.
// Compare it with SameStreamFile.
std::optional<FileIdentity> IdentityOfStandardInput();
std::optional<FileIdentity> IdentityOfStandardOutput();
std::optional<FileIdentity> IdentityOfStandardError();

// Whether two identities, one of them a standard stream's, are known and name the same
// file. On Windows a standard handle that Wine made from a Linux descriptor has no volume
// serial number (0, and GetFileInformationByHandle fails on it): its file index alone is
// compared then. On POSIX, plain equality.
bool SameStreamFile(const std::optional<FileIdentity>& stream, const std::optional<FileIdentity>& other);
