// velmoran-endecode deciding by what a file is, never by how it is named: outputs reached
// beneath the output folder only, "in place" however the file is spelled, links in shared
// sticky folders judged on what was opened (also while another user swaps them), and the
// run's own standard streams recognised whatever name reaches them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "EnDecode.h"
#include "RunProgramPosix.h"
#include "TestFiles.h"

namespace {

using namespace testfiles;
namespace fs = std::filesystem;

constexpr const char* kPrefix = "velmoran-endecode: ";

Bytes Mapped(Bytes bytes) {
  for (auto& byte : bytes) byte = EnDecodeByte(byte);
  return bytes;
}

std::function<void()> InFolder(const std::string& path) {
  return [path] {
    if (chdir(path.c_str()) != 0) _exit(98);
  };
}

class EndecodeIdentity : public testing::Test {
 protected:
  std::string P(const std::string& name) const { return Utf8(folder / name); }
  TempFolder folder;
};

TEST_F(EndecodeIdentity, OutputsAreReachedBeneathTheOutputFolderOnly) {
  // A link inside the output folder decides nothing outside it: one that leads out is
  // refused with a line naming the output, one that stays inside is followed.
  struct Case {
    const char* what;
    std::string link;    // in out/, for the output of b.txt (or of the folder src)
    std::string target;  // what the link holds
    bool recursive;
  };
  const Case cases[] = {
      {"a file link up and out", "b.txt", "../z.txt", false},
      {"a file link by its absolute name", "b.txt", P("z.txt"), false},
      {"a folder link out of the folder", "src", "../victim", true},
  };
  const std::string leadsOut = ": a link inside the output folder leads out of it; refused";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string name : {"out", "victim", "src"}) fs::remove_all(folder / name);
    fs::create_directories(folder / "out");
    fs::create_directories(folder / "src" / "c");
    fs::create_directories(folder / "victim" / "c");
    WriteBytes(folder / "b.txt", TextBytes("bbb\n"));
    WriteBytes(folder / "z.txt", TextBytes("zzz\n"));
    WriteBytes(folder / "src" / "c" / "x9", TextBytes("mine\n"));
    WriteBytes(folder / "victim" / "c" / "x9", TextBytes("kept\n"));
    fs::create_symlink(c.target, folder / "out" / c.link);
    const std::vector<std::string> arguments =
        c.recursive ? std::vector<std::string>{"-r", "-o", "out", "src"}
                    : std::vector<std::string>{"-v", "-o", "out", "b.txt", "z.txt"};
    ChildSetup setup;
    setup.prepare = InFolder(P(""));

    const ProgramRun run = RunEndecodeWith(arguments, "", setup);

    EXPECT_EQ(run.exitCode, 1);
    const std::string output = c.recursive ? "out/src/c/x9" : "out/b.txt";
    EXPECT_EQ(Lines(run.errors), std::vector<std::string>{kPrefix + output + leadsOut});
    EXPECT_EQ(ReadBytes(folder / "z.txt"), TextBytes("zzz\n")) << "a source took another's output";
    EXPECT_EQ(ReadBytes(folder / "victim" / "c" / "x9"), TextBytes("kept\n"));
    EXPECT_TRUE(fs::is_symlink(folder / "out" / c.link));
    if (!c.recursive) {
      EXPECT_EQ(ReadBytes(folder / "out" / "z.txt"), Mapped(TextBytes("zzz\n")));
      EXPECT_EQ(run.output, "z.txt -> out/z.txt\n");
    }
  }
  // A link that stays inside: its target there takes the output, the link stays.
  fs::remove_all(folder / "out");
  fs::create_directories(folder / "out" / "sub");
  fs::create_symlink("sub/inner", folder / "out" / "b.txt");
  const ProgramRun run = RunEndecode({"-o", P("out"), P("b.txt")});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(ReadBytes(folder / "out" / "sub" / "inner"), Mapped(TextBytes("bbb\n")));
  EXPECT_TRUE(fs::is_symlink(folder / "out" / "b.txt"));
}

TEST_F(EndecodeIdentity, ASharedOutputFolderNeverLeadsToAnotherUsersFiles) {
  // Anyone may plant a link in a shared sticky output folder; root's -r -o must not follow
  // it to root's own private file.
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to plant links owned by another user";
  fs::create_directories(folder / "sout");
  chmod(P("sout").c_str(), 01777);
  fs::create_directories(folder / "src" / "c");
  fs::create_directories(folder / "victim" / "c");
  WriteBytes(folder / "src" / "c" / "x9", TextBytes("mine\n"));
  WriteBytes(folder / "victim" / "c" / "x9", TextBytes("root's own\n"));
  chmod(P("victim/c/x9").c_str(), 0600);
  fs::create_symlink(folder / "victim", folder / "sout" / "src");
  ASSERT_EQ(lchown(P("sout/src").c_str(), 65534, 65534), 0);

  const ProgramRun run = RunEndecode({"-r", "-o", P("sout"), P("src")});

  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(Lines(run.errors),
            std::vector<std::string>{kPrefix + P("sout/src/c/x9") +
                                     ": a link inside the output folder leads out of it; refused"});
  EXPECT_EQ(ReadBytes(folder / "victim" / "c" / "x9"), TextBytes("root's own\n"));
}

// Whether process pid reads the file at path: a descriptor open on it for reading only
// (not the new file that takes its name once it is renamed into place).
bool Reads(pid_t pid, const fs::path& path) {
  const std::string process = "/proc/" + std::to_string(pid);
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(process + "/fd", error)) {
    std::error_code unreadable;
    if (fs::read_symlink(entry.path(), unreadable) != path) continue;
    std::ifstream info(process + "/fdinfo/" + entry.path().filename().string());
    std::string key;
    unsigned long flags = 0;
    while (info >> key && key != "flags:") {
    }
    info >> std::oct >> flags;
    if ((flags & O_ACCMODE) == O_RDONLY && (flags & O_PATH) == 0) return true;
  }
  return false;
}

// Stops process pid while it reads the file at path; false if it was not caught at it.
bool StopWhileReading(pid_t pid, const fs::path& path) {
  for (int tries = 0; tries < 20000 && !Reads(pid, path); ++tries) usleep(200);
  kill(pid, SIGSTOP);
  for (int tries = 0; tries < 2000; ++tries) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const auto close = text.rfind(')');
    if (close != std::string::npos && text.compare(close + 2, 1, "T") == 0) return Reads(pid, path);
    usleep(500);
  }
  return false;
}

TEST_F(EndecodeIdentity, InPlaceIsTheSameFileHoweverItIsSpelled) {
  // Another program edits f while it is converted onto itself: whatever name the
  // destination goes by, the edit is kept and the conversion reported as failed.
  fs::create_symlink("f", folder / "link-to-f");
  const std::vector<std::string> destinations{"f", "./f", P("f"), "link-to-f"};
  const Bytes original = Bytes(16 << 20, 'q');
  for (const auto& destination : destinations) {
    SCOPED_TRACE(destination);
    bool stoppedReading = false;
    for (int attempt = 0; attempt < 3 && !stoppedReading; ++attempt) {
      WriteBytes(folder / "f", original);
      ChildSetup setup;
      setup.prepare = InFolder(P(""));
      setup.whileRunning = [&](pid_t pid) {
        stoppedReading = StopWhileReading(pid, folder / "f");
        if (stoppedReading) {
          const int fd = open(P("f").c_str(), O_WRONLY);
          EXPECT_EQ(pwrite(fd, "EDIT", 4, 1000), 4);
          close(fd);
        }
        kill(pid, SIGCONT);
      };

      const ProgramRun run = RunEndecodeWith({"f", destination}, "", setup);

      if (!stoppedReading) continue;
      Bytes edited = original;
      std::copy_n("EDIT", 4, edited.begin() + 1000);
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(Lines(run.errors),
                std::vector<std::string>{kPrefix + destination +
                                         ": changed while it was being converted; left as it is"});
      EXPECT_TRUE(ReadBytes(folder / "f") == edited) << "the other program's edit was undone";
    }
    EXPECT_TRUE(stoppedReading) << "the conversion was never caught reading";
  }
}

TEST_F(EndecodeIdentity, EveryLinkOnTheWayFollowsTheStickyFolderRule) {
  // Another user's link in a shared sticky folder is refused wherever it stands in a
  // path, not only as its last name; the caller's own link there is followed.
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to plant links owned by another user";
  fs::create_directories(folder / "sticky");
  chmod(P("sticky").c_str(), 01777);
  fs::create_directories(folder / "victim");
  fs::create_directories(folder / "outdir");
  fs::create_directory_symlink(folder / "victim", folder / "sticky" / "dl");
  ASSERT_EQ(lchown(P("sticky/dl").c_str(), 65534, 65534), 0);
  fs::create_directory_symlink(folder / "victim", folder / "sticky" / "own");
  const Bytes secret = TextBytes("root's own\n");
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string refused;
  };
  const Case cases[] = {
      {"in place", {"-i", P("sticky/dl/f")}, P("sticky/dl/f")},
      {"as the source", {P("sticky/dl/f"), P("out")}, P("sticky/dl/f")},
      {"as the destination", {P("in"), P("sticky/dl/f")}, P("sticky/dl/f")},
      {"into a folder", {"-o", P("outdir"), P("sticky/dl/f")}, P("sticky/dl/f")},
      {"a folder walked", {"-i", "-r", P("sticky/dl/.")}, P("sticky/dl/.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(folder / "victim" / "f", secret);
    WriteBytes(folder / "in", TextBytes("def"));

    const ProgramRun run = RunEndecode(c.arguments);

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Lines(run.errors), std::vector<std::string>{kPrefix + c.refused + ": Permission denied"});
    EXPECT_EQ(ReadBytes(folder / "victim" / "f"), secret);
    EXPECT_FALSE(fs::exists(folder / "out"));
    EXPECT_TRUE(fs::is_empty(folder / "outdir"));
  }
  const ProgramRun own = RunEndecode({"-i", P("sticky/own/f")});
  EXPECT_EQ(own.exitCode, 0) << own.errors;
  EXPECT_EQ(ReadBytes(folder / "victim" / "f"), Mapped(secret));
}

TEST_F(EndecodeIdentity, ALinkSwappedInAndOutOfASharedFolderNeverReachesTheCaller) {
  // Another user swaps (RENAME_EXCHANGE, without pause) their own file or folder with
  // their own link to the caller's file or folder while the caller converts it: what was
  // checked is what is opened, so the caller's files never change.
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to plant links owned by another user";
  fs::create_directories(folder / "shared");
  chmod(P("shared").c_str(), 01777);
  fs::create_directories(folder / "victim" / "d");
  fs::create_directories(folder / "shared" / "d");
  const Bytes secret = TextBytes("root's own\n");
  for (const std::string name : {"victim/f", "victim/d/f", "shared/f", "shared/d/f"})
    WriteBytes(folder / name, secret);
  for (const std::string name : {"f", "d"}) {
    fs::create_symlink(folder / "victim" / name, folder / "shared" / (name + ".link"));
    ASSERT_EQ(lchown(P("shared/" + name + ".link").c_str(), 65534, 65534), 0);
    ASSERT_EQ(lchown(P("shared/" + name).c_str(), 65534, 65534), 0);
  }
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    const std::string f = P("shared/f"), fl = P("shared/f.link"), d = P("shared/d"), dl = P("shared/d.link");
    while (!stop) {
      renameat2(AT_FDCWD, f.c_str(), AT_FDCWD, fl.c_str(), RENAME_EXCHANGE);
      renameat2(AT_FDCWD, d.c_str(), AT_FDCWD, dl.c_str(), RENAME_EXCHANGE);
    }
  });
  const std::vector<std::vector<std::string>> commands{{"-i", "-r", P("shared/d")}, {"-i", P("shared/f")}};
  int runs = 0;
  const auto untouched = [&] {
    return ReadBytes(folder / "victim" / "f") == secret && ReadBytes(folder / "victim" / "d" / "f") == secret;
  };
  for (; runs < 100 && untouched(); ++runs) RunEndecode(commands[runs % commands.size()]);
  stop = true;
  swapper.join();
  EXPECT_TRUE(untouched()) << "the caller's file was replaced through a link, run " << runs;
}

TEST_F(EndecodeIdentity, TheRunsOwnOutputInTheTreeIsPassedOver) {
  // "-v -r -i . > log.txt": the log is a file of the tree, and must take the -v lines,
  // not be converted.
  fs::create_directories(folder / "t");
  WriteBytes(folder / "t" / "a", TextBytes("abc\n"));
  WriteBytes(folder / "t" / "log.txt", Bytes());
  for (const bool intoFolder : {false, true}) {
    SCOPED_TRACE(intoFolder ? "-o" : "-i");
    fs::remove_all(folder / "out");
    fs::create_directories(folder / "out");
    WriteBytes(folder / "t" / "log.txt", Bytes());
    ChildSetup setup;
    setup.prepare = InFolder(P("t"));
    setup.outputPath = P("t/log.txt");
    const std::vector<std::string> arguments = intoFolder
                                                   ? std::vector<std::string>{"-v", "-r", "-o", P("out"), "."}
                                                   : std::vector<std::string>{"-v", "-r", "-i", "."};

    const ProgramRun run = RunEndecodeWith(arguments, "", setup);

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(
        Lines(run.errors),
        std::vector<std::string>{kPrefix + std::string("./log.txt: the run's own standard output; skipped")});
    const auto log = ReadBytes(folder / "t" / "log.txt");
    const std::string logged(log.begin(), log.end());
    EXPECT_EQ(Lines(logged).size(), 1u) << logged;
    EXPECT_EQ(logged.rfind("./a -> ", 0), 0u) << "the log was converted: " << logged;
    EXPECT_FALSE(fs::exists(folder / "out" / "log.txt"));
  }
  // Named by itself, too.
  ChildSetup setup;
  setup.outputPath = P("t/log.txt");
  const ProgramRun run = RunEndecodeWith({"-i", P("t/log.txt")}, "", setup);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(Lines(run.errors),
            std::vector<std::string>{kPrefix + P("t/log.txt") + ": the run's own standard output; skipped"});
}

}  // namespace
