// The identity of the file that a name leads to, asked of the file itself: the name is
// opened (links followed, no access asked) and the open file says what it is.
// NameIdentityPosix.cpp, NameIdentityWin32.cpp.
#pragma once

#include <optional>
#include <string>

#include "FileError.h"
#include "FileIdentity.h"

// The identity of the file at path (UTF-8). Nothing, with error untouched, where path
// leads to no file (nothing there, or a device or pipe); nothing with why in error where
// the file there cannot be opened or asked.
std::optional<FileIdentity> IdentityOfName(const std::string& path, FileError& error);
