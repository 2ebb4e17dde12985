// Reading the command line into Options, with CLI11.
#pragma once

#include <string>
#include <vector>

#include "Options.h"
#include "Report.h"  // the exit statuses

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
