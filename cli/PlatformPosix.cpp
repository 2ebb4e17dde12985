#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "Platform.h"
#include "SystemCalls.h"
#include "TemporaryCleanup.h"

namespace {

bool standardInputClosed = false;
bool standardOutputClosed = false;

// Opens a closed standard descriptor on /dev/null, so that no file the program opens
// takes its number and is then read or written as that stream. True if it was closed.
bool KeepTaken(int fd) {
  if (sys.descriptorFlags(fd) != -1 || errno != EBADF) return false;
  const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  if (opened >= 0 && opened != fd) {
    dup2(opened, fd);
    close(opened);
  }
  return true;
}

}  // namespace

void PrepareProcess() {
  // In order: each open takes the lowest free number.
  standardInputClosed = KeepTaken(STDIN_FILENO);
  standardOutputClosed = KeepTaken(STDOUT_FILENO);
  KeepTaken(STDERR_FILENO);
  std::signal(SIGPIPE, SIG_IGN);
  // A write beyond the file-size limit (ulimit -f) then fails that file with EFBIG,
  // instead of ending the run.
  std::signal(SIGXFSZ, SIG_IGN);
  RemoveTemporaryOnSignals();
}

bool StandardInputClosed() { return standardInputClosed; }
bool StandardOutputClosed() { return standardOutputClosed; }

std::optional<int> DescriptorNamedBy(const std::string& path) {
  if (path == "/dev/stdout") return STDOUT_FILENO;
  if (path == "/dev/stderr") return STDERR_FILENO;
  if (path == "/dev/stdin") return STDIN_FILENO;
  for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    if (path.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string number = path.substr(prefix.size());
    if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
    return std::stoi(number);
  }
  return std::nullopt;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv, argv + argc}; }

std::string WriteText(TextStream stream, const std::string& text) {
  const int fd = stream == TextStream::Output ? STDOUT_FILENO : STDERR_FILENO;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return SystemText(put < 0 ? errno : EIO);
    done += static_cast<std::size_t>(put);
  }
  return {};
}

std::string DeviceNameReason(const std::string&, bool) { return {}; }

std::string SystemText(int code) { return std::strerror(code); }
