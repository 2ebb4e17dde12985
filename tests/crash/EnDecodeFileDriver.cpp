// Runs the desktop tool's conversion, EnDecodeFile, on one pair of paths and prints the
// message it shows, so that the crash test can stamp it like the converter's -v lines.
//
//   crash-endecode-file SOURCE DESTINATION
#include <cstdio>
#include <string>

#include "FileConversion.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: crash-endecode-file SOURCE DESTINATION\n");
    return 2;
  }
  const auto show = [](const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
  };
  return EnDecodeFile(argv[1], argv[2], show) == ConversionOutcome::Succeeded ? 0 : 1;
}
