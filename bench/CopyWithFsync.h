// The reference for the whole-file conversion: read the source whole into a buffer like
// EnDecodeFile's, write it over the destination and flush it to disk, with nothing else.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "ByteBuffer.h"

inline bool CopyWithFsync(const std::string& source, const std::string& destination) {
  const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const off_t size = lseek(in, 0, SEEK_END);
  lseek(in, 0, SEEK_SET);
  ByteBuffer buffer(static_cast<std::size_t>(size));
  std::size_t got = 0;
  while (buffer && got < static_cast<std::size_t>(size)) {
    const ssize_t n = read(in, buffer.Data() + got, static_cast<std::size_t>(size) - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(in);
  const int out = open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return false;
  std::size_t put = 0;
  while (put < got) {
    const ssize_t n = write(out, buffer.Data() + put, got - put);
    if (n <= 0) break;
    put += static_cast<std::size_t>(n);
  }
  const bool flushed = put == got && got == static_cast<std::size_t>(size) && fsync(out) == 0;
  close(out);
  return flushed;
}
