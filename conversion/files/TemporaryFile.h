// POSIX: the temporary file that becomes a destination's new content, from its creation
// in the destination's folder to the name it is renamed from (TemporaryFilePosix.cpp).
//
// On Linux it has no name at first (O_TMPFILE). Whenever it has one, it follows
// TemporaryName's pattern, is registered for the signal handlers (TemporaryCleanup.h) and
// carries an open-file-description lock for as long as the converter holds it, so that a
// later run can tell a leftover of a killed run (no lock) from a file in use.
#pragma once

#include <sys/types.h>

#include <string>

// Creates a temporary file in folder for the file targetName there: unnamed where the
// system allows it (unnamed set), with mode, else named (its name in name), with
// namedMode; either less the umask, as for any new file. Returns the descriptor, or -1
// with errno.
int CreateTemporary(int folder, const std::string& targetName, mode_t mode, mode_t namedMode, bool& unnamed,
                    std::string& name);

// Gives the unnamed file fd the name name in folder, which must not exist yet: a new
// destination takes its name at once. False with errno (EEXIST if the name appeared).
bool LinkNewFile(int fd, int folder, const std::string& name);

// Locks the unnamed file fd and gives it a temporary name for targetName in folder (in
// name), for the rename into place. False with errno.
bool NameTemporary(int fd, int folder, const std::string& targetName, std::string& name);
