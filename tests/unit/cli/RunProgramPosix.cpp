/*
 * Starts the program with fork and execv, with its standard input, output and error bound to pipes
 * or to files named by ChildSetup. One thread feeds the input, a second drains standard error, and
 * the calling thread drains standard output, so no pipe can fill and stall the child. Once all
 * three streams end, it waits for the child and turns its status into an exit code.
 */
#include "RunProgramPosix.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace {

struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int ends[2];
    // With O_CLOEXEC, the program keeps only the dup2 copies on descriptors 0 to 2, which drop the
    // flag. So its input ends once the feeder closes its own end.
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    read = ends[0];
    write = ends[1];
  }
};

void CloseEnd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Reads fd to its end, keeping all of it, or only its last keepTail bytes.
void Drain(int fd, std::string& text, unsigned long long& total, std::size_t keepTail) {
  char chunk[1 << 16];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    total += static_cast<unsigned long long>(got);
    text.append(chunk, static_cast<std::size_t>(got));
    // With keepTail 10, text is cut back to its last 10 bytes only after it passes 20, which
    // erases seldom and keeps the buffer bounded.
    if (keepTail > 0 && text.size() > 2 * keepTail) text.erase(0, text.size() - keepTail);
  }
  if (keepTail > 0 && text.size() > keepTail) text.erase(0, text.size() - keepTail);
}

}  // namespace

ProgramRun RunEndecodeWith(const std::vector<std::string>& arguments, const std::string& input,
                           const ChildSetup& setup) {
  // The test writes into a program that may stop reading early.
  std::signal(SIGPIPE, SIG_IGN);
  // VELMORAN_ENDECODE_UNDER_TEST runs another build instead (an older one, to see a test
  // fail there).
  const char* other = std::getenv("VELMORAN_ENDECODE_UNDER_TEST");
  // The environment variable wins over setup.program, which wins over the built path.
  std::vector<std::string> words{other                   ? std::string(other)
                                 : setup.program.empty() ? std::string(VELMORAN_ENDECODE)
                                                         : setup.program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  Pipe in, out, err;
  // With no reader anywhere, the program's writes fail with EPIPE, because the ignored SIGPIPE
  // carries over execv.
  if (setup.closedOutput) CloseEnd(out.read);
  int outputFile = -1;
  if (!setup.outputPath.empty()) {
    outputFile = open(setup.outputPath.c_str(), O_WRONLY | O_CLOEXEC | (setup.appendOutput ? O_APPEND : 0));
    if (outputFile < 0) throw std::runtime_error("cannot open " + setup.outputPath);
  }
  int inputFile = -1;
  if (!setup.inputPath.empty()) {
    inputFile = open(setup.inputPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (inputFile < 0) throw std::runtime_error("cannot open " + setup.inputPath);
  }

  const pid_t child = fork();
  if (child == 0) {
    // The streams are bound before prepare runs, so prepare (for example close(1)) acts on the
    // redirected ones. 127 marks a failed execv.
    dup2(inputFile >= 0 ? inputFile : in.read, STDIN_FILENO);
    dup2(outputFile >= 0 ? outputFile : out.write, STDOUT_FILENO);
    dup2(err.write, STDERR_FILENO);
    if (setup.prepare) setup.prepare();
    execv(argv[0], argv.data());
    _exit(127);
  }
  // Without closing these copies, the readers would never see end of file.
  CloseEnd(in.read);
  CloseEnd(out.write);
  CloseEnd(err.write);
  CloseEnd(outputFile);
  CloseEnd(inputFile);

  ProgramRun run;
  std::thread feeder([&] {
    std::size_t done = 0;
    while (done < input.size()) {
      const ssize_t put = write(in.write, input.data() + done, input.size() - done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) break;  // the program stopped reading
      done += static_cast<std::size_t>(put);
    }
    // Standard input stays open until whileRunning returns.
    if (setup.whileRunning) setup.whileRunning(child);
    CloseEnd(in.write);
  });
  unsigned long long errorSize = 0;
  std::thread errorReader([&] { Drain(err.read, run.errors, errorSize, 0); });
  if (out.read >= 0) Drain(out.read, run.output, run.outputSize, setup.keepOutputTail);
  feeder.join();
  errorReader.join();
  CloseEnd(out.read);
  CloseEnd(err.read);

  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal gets 128 plus its number: SIGKILL (9) gives 137.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

ProgramRun RunEndecode(const std::vector<std::string>& arguments, const std::string& input) {
  return RunEndecodeWith(arguments, input, {});
}
