// The temporary files that replace a destination: their names, and what becomes of them
// where they must have a name (no O_TMPFILE, or no /proc to name an unnamed one by).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "FileAccess.h"
#include "FileConversion.h"
#include "TemporaryCleanup.h"
#include "TemporaryName.h"
#include "TestFiles.h"

namespace {

using namespace testfiles;

// Each base is checked against the name built from it. The name is a dot, a kept prefix of the
// base, the marker, then a suffix. The name must stay within kMaxNameBytes. A 1- or 200-byte base
// must be kept whole. A 255-byte base must keep at least 236 bytes.
TEST(TemporaryName, FitsTheLongestNameAndKeepsAPrefixOfWholeCharacters) {
  std::string korean;  // 85 characters of three bytes
  while (korean.size() + 3 <= 255) korean += "\xEB\xB2\xA8";
  for (const std::string& base : {std::string("a"), std::string(200, 'n'), std::string(255, 'n'), korean}) {
    SCOPED_TRACE(base.size());
    const std::string name = TemporaryName(base);
    EXPECT_LE(name.size(), kMaxNameBytes);
    EXPECT_TRUE(IsTemporaryName(name)) << name;
    // The kept prefix lies between the leading dot and the last marker. rfind means a marker
    // inside the base cannot end it early. For ".a.velmoran-Ab12Cd", rfind gives 2, so substr(1,
    // 1) is "a".
    const std::string kept = name.substr(1, name.rfind(".velmoran-") - 1);
    EXPECT_EQ(base.compare(0, kept.size(), kept), 0) << name;
    EXPECT_GE(kept.size(), std::min<std::size_t>(base.size(), 236));
    if (base == korean) {
      // The base is made only of three-byte sequences, so a prefix that ends between characters
      // has a length that is a multiple of 3.
      EXPECT_EQ(kept.size() % 3, 0u) << "a character was cut in two";
    }
  }
  // Two calls with the same base must differ, so the suffix changes from call to call.
  EXPECT_NE(TemporaryName("a"), TemporaryName("a"));
}

// Accepted names show that the base may be empty or hold a space. Rejected names show that the
// leading dot is required and cannot double as the marker's dot. The suffix must be exactly six
// letters or digits, so five, seven or a '-' are refused.
TEST(TemporaryName, OnlyThePatternIsTaken) {
  for (const char* name : {".a.velmoran-Ab12Cd", "..velmoran-000000", ".x y.velmoran-zzzzzz"})
    EXPECT_TRUE(IsTemporaryName(name)) << name;
  for (const char* name : {"a", "a.velmoran-Ab12Cd", ".a.velmoran-Ab12C", ".a.velmoran-Ab1-Cd",
                           ".a.velmoran-Ab12Cde", ".velmoran-Ab12Cd", ".a.XXXXXX"})
    EXPECT_FALSE(IsTemporaryName(name)) << name;
}

// Runs body in a child process shut in folder (chroot), where there is no /proc.
int InChroot(const std::filesystem::path& folder, const std::function<int()>& body) {
  // The child runs body and leaves with _exit, so it never returns into the test runner or runs
  // the parent's exit handlers.
  const pid_t child = fork();
  if (child == 0) {
    // chdir("/") moves the working directory inside the new root. Code 90 marks a failed chroot or
    // chdir.
    if (chroot(folder.c_str()) != 0 || chdir("/") != 0) _exit(90);
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child killed by a signal is reported as 128 plus the signal number.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(TemporaryFilePosix, WithoutProcANamedTemporaryFileDoesTheWork) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to shut a process in a folder without /proc (chroot)";
  TempFolder folder;
  WriteBytes(folder / "in", TextBytes("abc"));
  WriteBytes(folder / "out", TextBytes("old"));
  // Inside the chroot, "/in" and "/out" are folder/in and folder/out.
  const int outcome =
      InChroot(folder.Path(), [] { return static_cast<int>(ConvertWholeFile("/in", "/out").outcome); });
  EXPECT_EQ(outcome, static_cast<int>(ConversionOutcome::Succeeded));
  EXPECT_EQ(ReadBytes(folder / "out"), TextBytes("zyx"));
  // Only the two files remain, so no temporary is left behind after the conversion.
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in", "out"}));
}

TEST(TemporaryFilePosix, NamedTemporaryFileIsRemovedOnSignals) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to shut a process in a folder without /proc (chroot)";
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    TempFolder folder;
    WriteBytes(folder / "out", TextBytes("old"));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
      // Dispositions inherited from the test process are reset, so the signal kills the child as
      // it would by default.
      for (const int caught : {SIGINT, SIGTERM, SIGHUP}) std::signal(caught, SIG_DFL);
      if (chroot(folder.Path().c_str()) != 0 || chdir("/") != 0) _exit(90);
      RemoveTemporaryOnSignals();
      DestinationFile destination;
      const std::uint8_t bytes[] = {'z', 'y', 'x'};
      if (!destination.Open("/out") || !destination.Write(bytes, 3)) _exit(91);
      // The byte is sent only after the temporary exists and holds data. The parent's blocking
      // read waits for it, so no sleep is needed.
      if (write(ready[1], "!", 1) != 1) _exit(92);
      pause();
      _exit(93);
    }
    // The parent closes its write end, so its read gets end of file, not a hang, if the child
    // exits before writing.
    close(ready[1]);
    char signalled = 0;
    ASSERT_EQ(read(ready[0], &signalled, 1), 1) << "the child could not open its destination";
    close(ready[0]);
    const auto names = folder.Names();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].rfind(".out.velmoran-", 0), 0u) << names[0];
    EXPECT_TRUE(IsTemporaryName(names[0]));

    // The signal reaches the child while it waits in pause(), with the temporary still on disk.
    kill(child, signal);
    int status = 0;
    waitpid(child, &status, 0);

    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
    // The write went only into the temporary, so once it is removed, "out" keeps its old content.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"out"});
    EXPECT_EQ(ReadBytes(folder / "out"), TextBytes("old"));
  }
}

}  // namespace
