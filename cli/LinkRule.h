// Following a symbolic link named on the command line, by the rule the kernel applies
// with fs.protected_symlinks, whatever that setting: in a folder that everyone may write
// to and that is sticky (/tmp), a link is followed only when its owner is the folder's
// owner or the caller. Anyone may plant a link there, pointing at the caller's files.
#pragma once

#include <string>

// The reason not to follow path, or "" when it may be followed (or is no link). Windows
// has no such folders: always "".
std::string LinkRefusal(const std::string& path);
