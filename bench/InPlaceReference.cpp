// The floor for converting a tree in place: for each file a temporary file beside it, the
// converted bytes written into it, and a rename over the file, with nothing flushed to
// disk (no fsync, no syncfs). A conversion with any durability at all costs more.
//   inplace_reference TREE
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "EnDecode.h"

namespace {

std::vector<std::uint8_t> buffer;

int ConvertOne(const char* path, const struct stat* info, int type, struct FTW*) {
  if (type != FTW_F || !S_ISREG(info->st_mode)) return 0;
  const auto size = static_cast<std::size_t>(info->st_size);
  if (buffer.size() < size) buffer.resize(size);
  const int in = open(path, O_RDONLY | O_CLOEXEC);
  if (in < 0 || read(in, buffer.data(), size) != static_cast<ssize_t>(size)) return 1;
  close(in);
  EnDecodeBuffer(buffer.data(), static_cast<std::int32_t>(size));
  const std::string temporary = std::string(path) + ".reference-tmp";
  const int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info->st_mode & 07777);
  if (out < 0 || write(out, buffer.data(), size) != static_cast<ssize_t>(size)) return 1;
  close(out);
  return rename(temporary.c_str(), path) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: inplace_reference TREE\n", stderr);
    return 2;
  }
  return nftw(argv[1], ConvertOne, 64, FTW_PHYS) == 0 ? 0 : 1;
}
