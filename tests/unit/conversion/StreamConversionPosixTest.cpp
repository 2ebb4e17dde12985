// A stream between pipes: what arrives is passed on at once, and a file written into a
// pipe is read in pieces that the pipe holds, every byte converted whatever the piece.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>

#include "EnDecode.h"
#include "FileAccess.h"
#include "RealCallsAfter.h"
#include "StreamConversion.h"
#include "SystemCalls.h"
#include "TestFiles.h"

namespace {

using namespace testfiles;

struct Pipe {
  Pipe() { EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0); }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  void CloseRead() {
    if (ends[0] >= 0) close(ends[0]);
    ends[0] = -1;
  }
  void CloseWrite() {
    if (ends[1] >= 0) close(ends[1]);
    ends[1] = -1;
  }
  int ends[2] = {-1, -1};
};

// What fd gives within ten seconds, up to want bytes.
std::string ReadWithin10s(int fd, std::size_t want) {
  std::string got;
  pollfd ready{fd, POLLIN, 0};
  while (got.size() < want && poll(&ready, 1, 10'000) == 1) {
    char buffer[4096];
    const ssize_t n = read(fd, buffer, std::min(sizeof buffer, want - got.size()));
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

TEST(StreamConversionPosix, WhatArrivesInAPipeIsPassedOnWithoutWaitingForMore) {
  // A line typed, or a log followed as it grows: its converted bytes reach the reader
  // while the writer still holds the pipe open.
  Pipe in, out;
  StreamFailure failure = StreamFailure::Source;
  std::thread converter([&] {
    SourceFile source;
    source.Adopt(in.ends[0]);
    in.ends[0] = -1;  // the source owns it now
    DestinationFile destination;
    ASSERT_TRUE(destination.OpenDescriptor(out.ends[1]));
    failure = EnDecodeStream(source, &destination);
    out.CloseWrite();
  });
  ASSERT_EQ(write(in.ends[1], "Hello\n", 6), 6);

  const std::string first = ReadWithin10s(out.ends[0], 6);
  in.CloseWrite();  // the converter ends at the end of its input, whatever came before
  converter.join();

  EXPECT_EQ(first, "Svool\n") << "the bytes waited for more to come";
  EXPECT_EQ(failure, StreamFailure::None);
}

// read as the system makes it, noting the largest count asked for (only the converting
// thread reads through the table).
std::size_t largestRead = 0;
ssize_t ReadNotingItsSize(int fd, void* buffer, size_t count) {
  largestRead = std::max(largestRead, count);
  return kRealSystemCalls.read(fd, buffer, count);
}

TEST(StreamConversionPosix, AFileIntoAPipeIsReadInPiecesThePipeHoldsEveryByteConverted) {
  RealCallsAfter restore;
  TempFolder folder;
  Bytes old(3 << 20);
  for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<std::uint8_t>(i * 7 + i / 4099);
  WriteBytes(folder / "f", old);
  Pipe out;
  const int capacity = fcntl(out.ends[1], F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  Bytes received;
  std::thread reader([&] {
    std::uint8_t buffer[1 << 16];
    ssize_t n;
    while ((n = read(out.ends[0], buffer, sizeof buffer)) > 0) received.insert(received.end(), buffer, buffer + n);
  });
  sys.read = ReadNotingItsSize;
  largestRead = 0;

  SourceFile source;
  ASSERT_TRUE(source.Open((folder / "f").string()));
  DestinationFile destination;
  ASSERT_TRUE(destination.OpenDescriptor(out.ends[1]));
  const StreamFailure failure = EnDecodeStream(source, &destination);
  out.CloseWrite();
  reader.join();

  EXPECT_EQ(failure, StreamFailure::None);
  EXPECT_LE(largestRead, static_cast<std::size_t>(capacity));
  Bytes expected = old;
  for (auto& byte : expected) byte = EnDecodeByte(byte);
  EXPECT_TRUE(received == expected);
}

}  // namespace
