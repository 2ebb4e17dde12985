// One whole-file conversion or one reference copy, as a process of its own, so that
// cli-bench can time them in turns with pauses between:
//   file_conversion_once convert|copy SOURCE DEST
#include <cstdio>
#include <string>

#include "CopyWithFsync.h"
#include "FileConversion.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: file_conversion_once convert|copy SOURCE DEST\n", stderr);
    return 2;
  }
  const std::string what = argv[1];
  if (what == "copy") return CopyWithFsync(argv[2], argv[3]) ? 0 : 1;
  if (what != "convert") return 2;
  return ConvertWholeFile(argv[2], argv[3]).outcome == ConversionOutcome::Succeeded ? 0 : 1;
}
