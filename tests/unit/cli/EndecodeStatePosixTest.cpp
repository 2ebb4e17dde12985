// velmoran-endecode --check and --to with standard streams that only POSIX can set up.
#include <gtest/gtest.h>
#include <unistd.h>

#include "RunProgramPosix.h"
#include "TestFiles.h"

namespace {

using namespace testfiles;

const Bytes kEnglish =
    TextBytes("Every night the wolves come down from the northern forest and carry off our sheep.\n");

// The answers of --check are its whole work: with nowhere to print them it fails.
TEST(EndecodeStatePosix, CheckFailsOnClosedOrFullStandardOutput) {
  TempFolder folder;
  WriteBytes(folder / "text", kEnglish);
  ChildSetup closed;
  closed.prepare = [] { close(1); };
  const ProgramRun closedRun = RunEndecodeWith({"--check", Utf8(folder / "text")}, "", closed);
  EXPECT_EQ(closedRun.exitCode, 1);
  EXPECT_EQ(closedRun.errors, "velmoran-endecode: -: standard output is closed\n");

  ChildSetup full;
  full.outputPath = "/dev/full";
  const ProgramRun fullRun = RunEndecodeWith({"--check", Utf8(folder / "text")}, "", full);
  EXPECT_EQ(fullRun.exitCode, 1);
  EXPECT_NE(fullRun.errors.find("velmoran-endecode: standard output: "), std::string::npos) << fullRun.errors;
}

// A pipe cannot be read twice: what --to read to decide is still passed on in full.
TEST(EndecodeStatePosix, ToPassesALargePipeThroughWhole) {
  std::string input;
  while (input.size() < (3u << 20)) input.append(kEnglish.begin(), kEnglish.end());
  ChildSetup setup;
  const ProgramRun run = RunEndecodeWith({"--to", "plain", "-", "-"}, input, setup);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.output.size(), input.size());
  EXPECT_TRUE(run.output == input);
}

// A copy of a game's folder with its programs, libraries and fonts: made plain and then
// encoded again in place, every one of them keeps its bytes, and both runs succeed.
TEST(EndecodeStatePosix, ProgramsLibrariesAndFontsKeepTheirBytes) {
  TempFolder folder;
  std::vector<std::string> copies;
  for (const char* path : kMachineBinaries) {
    const std::string name =
        std::to_string(copies.size()) + "-" + Utf8(std::filesystem::path(path).filename());
    copies.push_back(Utf8(folder / name));
    std::filesystem::copy_file(path, copies.back());
  }
  const ProgramRun check = RunEndecodeWith({"--check", "-r", Utf8(folder.Path())}, "", ChildSetup{});
  EXPECT_EQ(check.exitCode, 0) << check.errors;
  for (const std::string& line : Lines(check.output)) EXPECT_TRUE(line.ends_with(": binary")) << line;
  for (const char* target : {"plain", "encoded", "plain"}) {
    const ProgramRun run =
        RunEndecodeWith({"--to", target, "-i", "-r", Utf8(folder.Path())}, "", ChildSetup{});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
  }
  for (std::size_t i = 0; i < copies.size(); ++i)
    EXPECT_TRUE(ReadBytes(copies[i]) == ReadBytes(kMachineBinaries[i])) << kMachineBinaries[i];
}

}  // namespace
