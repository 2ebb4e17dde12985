#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "Platform.h"

void PrepareProcess() { std::signal(SIGPIPE, SIG_IGN); }

std::vector<std::string> ProgramArguments(int argc, char** argv) { return {argv, argv + argc}; }

std::string WriteText(TextStream stream, const std::string& text) {
  const int fd = stream == TextStream::Output ? STDOUT_FILENO : STDERR_FILENO;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return std::strerror(put < 0 ? errno : EIO);
    done += static_cast<std::size_t>(put);
  }
  return {};
}
