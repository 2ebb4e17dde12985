// velmoran-endecode reaching the very file the kernel would open for a name, or refusing
// it: a link to a folder given as the output folder, ".." after a link (of /proc or of
// the user's own), the output folder reached by another name (a bind mount), and -v
// naming the place where the file really went.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "EnDecode.h"
#include "RunProgramPosix.h"
#include "TestFiles.h"

namespace {

using namespace testfiles;
namespace fs = std::filesystem;

// Every error line the program prints starts with this prefix, so each expected message is built
// as kPrefix, then the name, then the reason.
constexpr const char* kPrefix = "velmoran-endecode: ";

// The expected converted form: each byte passes through EnDecodeByte. The bytes are taken by
// value, so the caller's copy keeps its unconverted content.
Bytes Mapped(Bytes bytes) {
  for (auto& byte : bytes) byte = EnDecodeByte(byte);
  return bytes;
}

// The prepare step runs in the child before the program starts. A failed chdir ends the child with
// exit code 98, so a broken setup shows as that code rather than as a result of the program.
ChildSetup InFolder(const std::string& path) {
  ChildSetup setup;
  setup.prepare = [path] {
    if (chdir(path.c_str()) != 0) _exit(98);
  };
  return setup;
}

class EndecodeNames : public testing::Test {
 protected:
  // Gives the absolute UTF-8 name of an entry in this test's temporary folder; P("") names the
  // folder itself.
  std::string P(const std::string& name) const { return Utf8(folder / name); }
  TempFolder folder;
};

TEST_F(EndecodeNames, ALinkToAFolderAsTheOutputFolderIsThatFolder) {
  fs::create_directories(folder / "out");
  fs::create_directory_symlink("out", folder / "lnk");
  const Bytes text = TextBytes("abc\n");
  // Five spellings of the same link: relative, with "./", with a trailing slash, absolute, and
  // /dev/fd/8, which the prepare step below opens on out itself.
  for (const std::string& dir : std::vector<std::string>{"lnk", "./lnk", "lnk/", P("lnk"), "/dev/fd/8"}) {
    SCOPED_TRACE(dir);
    // The previous pass's output is removed, so each spelling must write out/f on its own.
    fs::remove(folder / "out" / "f");
    WriteBytes(folder / "f", text);
    ChildSetup setup = InFolder(P(""));
    // The chdir step is saved and called first inside the new prepare, because assigning prepare
    // would otherwise drop it.
    const auto inFolder = setup.prepare;
    setup.prepare = [inFolder, out = P("out")] {
      inFolder();
      const int fd = open(out.c_str(), O_RDONLY | O_DIRECTORY);
      // Descriptor 8 is the number /dev/fd/8 in the list refers to. A failed open or dup2 ends the
      // child with 97.
      if (fd < 0 || dup2(fd, 8) != 8) _exit(97);
    };

    const ProgramRun run = RunEndecodeWith({"-o", dir, "f"}, "", setup);

    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(ReadBytes(folder / "out" / "f"), Mapped(text));
    // The link must still be a link afterwards: the program wrote into the folder it leads to and
    // did not replace it.
    EXPECT_TRUE(fs::is_symlink(folder / "lnk"));
  }
}

TEST_F(EndecodeNames, ALinkToAFolderInASharedStickyFolderFollowsItsRule) {
  // Only root may lchown a link to another owner.
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to plant a link owned by another user";
  fs::create_directories(folder / "sticky");
  // Mode 01777 makes the folder writable by everyone with the sticky bit set, the layout of a
  // shared folder.
  chmod(P("sticky").c_str(), 01777);
  fs::create_directories(folder / "victim");
  fs::create_directory_symlink(folder / "victim", folder / "sticky" / "lnk");
  // The link now belongs to a different owner than the caller, as though someone else had placed
  // it there.
  ASSERT_EQ(lchown(P("sticky/lnk").c_str(), 65534, 65534), 0);
  WriteBytes(folder / "f", TextBytes("abc\n"));

  const ProgramRun run = RunEndecode({"-o", P("sticky/lnk"), P("f")});

  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(Lines(run.errors), std::vector<std::string>{kPrefix + P("sticky/lnk/f") + ": Permission denied"});
  // Nothing may have been written through the planted link.
  EXPECT_TRUE(fs::is_empty(folder / "victim"));
}

TEST_F(EndecodeNames, DotDotAfterAProcLinkGoesToTheParentOfWhereItLed) {
  // In m, /proc/self/cwd/.. is m's parent, as the kernel reads it: never /proc/PID.
  fs::create_directories(folder / "m");
  // mine exists only beside m, so it is found only if ".." climbs from m's real place.
  fs::create_directories(folder / "mine");
  const Bytes text = TextBytes("the parent's own\n");
  WriteBytes(folder / "status", text);
  WriteBytes(folder / "mine" / "x", text);
  const ChildSetup setup = InFolder(P("m"));

  // Here ".." after the /proc link must lead from m up to the test folder, where status lives.
  const ProgramRun copied = RunEndecodeWith({"/proc/self/cwd/../status", "out"}, "", setup);

  EXPECT_EQ(copied.exitCode, 0) << copied.errors;
  // The destination "out" is relative, so it lands in m, the child's working folder.
  EXPECT_EQ(ReadBytes(folder / "m" / "out"), Mapped(text));

  // The folder mine exists beside m only: through /proc/PID/root it would be /mine.
  const ProgramRun run = RunEndecodeWith({"-i", "/proc/self/cwd/../mine/x"}, "", setup);

  // With -i the file is converted in place, so the file under mine must change.
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(ReadBytes(folder / "mine" / "x"), Mapped(text));
}

TEST_F(EndecodeNames, VerboseNamesWhereTheFileWentThroughALinkAndDotDot) {
  // w/la leads to a; la/../out is a's parent's out (the kernel's ".."), not w/out.
  fs::create_directories(folder / "a");
  fs::create_directories(folder / "w" / "out");
  fs::create_directories(folder / "out");
  // The link target is relative to w, so "../a" reaches the a beside w.
  fs::create_directory_symlink("../a", folder / "w" / "la");
  const Bytes text = TextBytes("abc\n");
  WriteBytes(folder / "x", text);

  // The run starts in w: "../x" is the source, and "la/../out" is resolved by the kernel to the
  // test folder's out.
  const ProgramRun run = RunEndecodeWith({"-v", "-o", "la/../out", "../x"}, "", InFolder(P("w")));

  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(ReadBytes(folder / "out" / "x"), Mapped(text));
  EXPECT_TRUE(fs::is_empty(folder / "w" / "out")) << "the output went where -v says, not where the link led";
  ASSERT_EQ(Lines(run.output).size(), 1u) << run.output;
  const std::string line = Lines(run.output)[0];
  // rfind at position 0 checks that the line begins with the source name and the arrow.
  ASSERT_EQ(line.rfind("../x -> ", 0), 0u) << line;
  // The name -v gives is joined to w, the program's working folder, so a relative answer is read
  // as the program meant it.
  const fs::path named = folder / "w" / line.substr(std::string("../x -> ").size());
  // equivalent compares the files themselves, so any spelling -v chooses passes as long as it
  // names the real output.
  EXPECT_TRUE(fs::equivalent(named, folder / "out" / "x")) << "-v names " << line;
}

TEST_F(EndecodeNames, TheOutputFolderReachedByABindMountIsNeverWalked) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to bind-mount";
  fs::create_directories(folder / "out" / "sub");
  fs::create_directories(folder / "srcb");
  WriteBytes(folder / "out" / "p", TextBytes("ppp\n"));
  WriteBytes(folder / "out" / "sub" / "q", TextBytes("qqq\n"));
  // Bind-mounting out onto srcb makes srcb a second name for the same folder.
  if (mount(P("out").c_str(), P("srcb").c_str(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "cannot bind-mount here: " << std::strerror(errno);
  // Named as itself through the mount, or as a folder inside it, however spelled.
  const std::string cases[] = {"srcb", "srcb/", "srcb/sub", "./srcb/sub/../sub", P("srcb"), "out/sub"};
  for (const auto& named : cases) {
    SCOPED_TRACE(named);
    // Each case is refused twice, so a refusal cannot depend on anything an earlier run left in
    // out.
    for (int twice = 0; twice < 2; ++twice) {
      // With -r the program would walk the named folder into out. Every case is out or a folder
      // inside it, reached by another name.
      const ProgramRun run = RunEndecodeWith({"-r", "-o", "out", named}, "", InFolder(P("")));

      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(Lines(run.errors),
                std::vector<std::string>{kPrefix + named + ": is the output folder or inside it"});
    }
  }
  // out is listed before the mount is undone; it must still hold only its original p, sub and
  // sub/q.
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder / "out"))
    names.push_back(Utf8(entry.path().lexically_relative(folder / "out")));
  std::sort(names.begin(), names.end());
  // The mount is undone before the temporary folder is removed at the end of the test.
  umount(P("srcb").c_str());
  EXPECT_EQ(names, (std::vector<std::string>{"p", "sub", "sub/q"}));
  EXPECT_EQ(ReadBytes(folder / "out" / "p"), TextBytes("ppp\n"));
}

}  // namespace
