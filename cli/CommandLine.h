// Reading the command line into Options, with CLI11.
#pragma once

#include <string>
#include <vector>

#include "Options.h"

// The exit statuses of the program.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // some file could not be converted
inline constexpr int kExitUsage = 2;    // the command line itself is wrong

struct ParsedCommandLine {
  Options options;
  // Set when the program is to stop at once with exitStatus after printing text: on
  // --help and --version (text for standard output), and on a usage error (text for
  // standard error: the problem and a short usage line).
  bool stop = false;
  int exitStatus = kExitSuccess;
  std::string text;
};

// Parses arguments, all of them UTF-8 and the first the program's own name.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);
