// What differs between Linux and Windows for a console program: the command line, the
// standard streams' text, and the process's set-up. PlatformPosix.cpp, PlatformWin32.cpp.
#pragma once

#include <optional>
#include <string>
#include <vector>

// Prepares the process before any work. On POSIX: standard descriptors that are closed
// are opened on /dev/null (no file may take their numbers); a closed pipe must make a
// write fail (EPIPE) rather than end the program silently with SIGPIPE; SIGINT, SIGTERM
// and SIGHUP remove the temporary file in hand before the program ends. On Windows:
// Ctrl-C, Ctrl-Break and closing the console remove the temporary files in hand, and the
// program ends with 130, 149 or 129.
void PrepareProcess();

// Whether standard input or output was closed when the program started.
bool StandardInputClosed();
bool StandardOutputClosed();

// The descriptor that a destination path names, which is then written through the
// descriptor already open, as "-" is, whatever it leads to: /dev/stdout, /dev/stderr,
// /dev/fd/N and /proc/self/fd/N on POSIX. Nothing for any other path, and on Windows.
std::optional<int> DescriptorNamedBy(const std::string& path);

// Why path cannot be used because Windows takes its name for a device whatever folder
// holds it (NUL, AUX, nul.txt, COM1.log), as "aux.txt is a device name on Windows", or
// because a name in it ends in a dot or a space, which Windows drops (so that "a.txt."
// would open a.txt); "" for any other path, and on POSIX. With bareAllowed, the device named as itself (NUL,
// not nul.txt nor DIR\NUL) is allowed, to be written directly.
std::string DeviceNameReason(const std::string& path, bool bareAllowed);

// The program's arguments in UTF-8, the first being its own name. On Windows they are
// taken from the UTF-16 command line, so names outside the code page survive.
std::vector<std::string> ProgramArguments(int argc, char** argv);

enum class TextStream { Output, Error };

// Writes UTF-8 text for the user to standard output or standard error; a Windows
// console is given it as UTF-16. Returns the system's reason on failure, or "".
std::string WriteText(TextStream stream, const std::string& text);

// The system's own words for its error number (errno on POSIX, a GetLastError() code on
// Windows), without a trailing full stop, so that they read well inside a line of ours.
std::string SystemText(int code);
