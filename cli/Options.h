// What the command line asks for, once parsed and checked.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "TextState.h"

// The name the program goes by in its messages.
inline constexpr const char* kProgramName = "velmoran-endecode";

// Standing for standard input as a source and standard output as a destination.
inline constexpr const char* kStandardStream = "-";

enum class Mode {
  SourceToDestination,  // SOURCE DEST
  InPlace,              // -i FILE...
  IntoFolder,           // -o DIR SOURCE...
  Check,                // --check PATH...
};

struct Options {
  Mode mode = Mode::SourceToDestination;
  std::vector<std::string> paths;  // UTF-8, as given
  std::string outputFolder;        // with Mode::IntoFolder
  bool recursive = false;
  bool verbose = false;
  std::optional<TextState> target;  // --to: Plain or Encoded
};
