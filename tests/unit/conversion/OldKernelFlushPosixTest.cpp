// A batch on a kernel whose syncfs flushes without telling its errors (before Linux 5.8),
// played through the table of system calls: each file is then flushed by itself, so a
// failed write-back is told for that file, and never a whole batch called on disk.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "DurableBatch.h"
#include "RealCallsAfter.h"
#include "SystemCalls.h"
#include "TestFiles.h"

namespace {

using namespace testfiles;

const char* release = "";
int syncfsCalls = 0, fsyncCalls = 0;
bool fsyncFails = false;

void PlayKernel(const char* kernel, bool failingFsync) {
  release = kernel;
  syncfsCalls = fsyncCalls = 0;
  fsyncFails = failingFsync;
  sys.kernelRelease = [](char* text, size_t size) {
    std::snprintf(text, size, "%s", release);
    return 0;
  };
  sys.syncfs = [](int) {
    ++syncfsCalls;
    return 0;  // as an old kernel answers, whatever write-back met
  };
  sys.fsync = [](int fd) {
    ++fsyncCalls;
    if (!fsyncFails) return kRealSystemCalls.fsync(fd);
    errno = EIO;
    return -1;
  };
}

struct Told {
  int inPlace = 0, failed = 0;
};

// Converts three files through one batch; what their outcomes told.
Told ConvertThree(const TempFolder& folder) {
  Told told;
  DurableBatch batch;
  for (const std::string name : {"a", "b", "c"}) {
    auto destination = std::make_unique<DestinationFile>();
    EXPECT_TRUE(destination->Open(Utf8(folder / name)));
    const Bytes bytes = TextBytes("new " + name);
    EXPECT_TRUE(destination->Write(bytes.data(), static_cast<std::int64_t>(bytes.size())));
    batch.Add(std::move(destination), static_cast<std::int64_t>(bytes.size()),
              [&told](const DurableBatch::Outcome& outcome) {
                ++(outcome.inPlace && !outcome.error ? told.inPlace : told.failed);
              });
  }
  batch.Complete();
  return told;
}

TEST(OldKernelFlush, BeforeLinux58EachFileIsFlushedByItself) {
  struct Case {
    const char* kernel;
    bool wholeFlush;
  };
  for (const Case c : {Case{"5.7.19", false}, {"4.19.0-26-amd64", false}, {"garbled", false},
                       {"5.8.0", true}, {"6.1.0-18-amd64", true}}) {
    SCOPED_TRACE(c.kernel);
    RealCallsAfter real;
    PlayKernel(c.kernel, false);
    TempFolder folder;

    const Told told = ConvertThree(folder);

    EXPECT_EQ(told.inPlace, 3);
    EXPECT_EQ(ReadBytes(folder / "b"), TextBytes("new b"));
    if (c.wholeFlush) {
      EXPECT_GE(syncfsCalls, 1);
    } else {
      EXPECT_EQ(syncfsCalls, 0);
      EXPECT_GE(fsyncCalls, 3) << "a file not flushed by itself";
    }
  }
}

TEST(OldKernelFlush, AWriteBackFailureOnAnOldKernelIsToldForEachFile) {
  RealCallsAfter real;
  PlayKernel("5.4.0", true);
  TempFolder folder;

  const Told told = ConvertThree(folder);

  EXPECT_EQ(told.inPlace, 0) << "a file called on disk that the kernel never said was";
  EXPECT_EQ(told.failed, 3);
}

}  // namespace
