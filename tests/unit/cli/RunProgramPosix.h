// Running the program with a child set up in ways only POSIX offers.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>

#include "RunProgram.h"

struct ChildSetup {
  // Runs in the child just before the program starts (async-signal-safe calls only):
  // limits and ignored signals carry over into the program.
  std::function<void()> prepare;
  // Standard output goes to this file (for instance /dev/full) instead of being captured,
  // appended to with appendOutput.
  std::string outputPath;
  bool appendOutput = false;
  // Standard input comes from this file instead of the input given.
  std::string inputPath;
  // Called with the program's process id while it runs; standard input stays open until
  // it returns, so the program is still at work (for sending it signals).
  std::function<void(pid_t)> whileRunning;
  // Standard output is a pipe whose reading end is already closed.
  bool closedOutput = false;
  // Keeps only the last this many bytes of standard output (0: all of it), for streams
  // too large to hold; outputSize still counts every byte.
  std::size_t keepOutputTail = 0;
  // The program to run instead of velmoran-endecode (a test build of it).
  std::string program;
};

ProgramRun RunEndecodeWith(const std::vector<std::string>& arguments, const std::string& input,
                           const ChildSetup& setup);
