// Following a symbolic link named on the command line, by the rule the kernel applies
// with fs.protected_symlinks, whatever that setting: in a folder that everyone may write
// to and that is sticky (/tmp), a link is followed only when its owner is the folder's
// owner or the caller. Anyone may plant a link there, pointing at the caller's files.
// LinkRulePosix.cpp, LinkRuleWin32.cpp.
#pragma once

#include <optional>
#include <string>

#include "Report.h"

// Why path must not be followed, or nothing when it may be (or is no link, or is "-").
// Windows has no such folders: always nothing.
std::optional<Failure> RefusedLink(const std::string& path);
