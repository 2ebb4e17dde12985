// The Windows path rules, portable: each form of root, how -o outputs are joined to it,
// and the names Windows would change.
#include <gtest/gtest.h>

#include "OutputPath.h"
#include "WindowsPath.h"

namespace {

// One row of the placement table: the folder given for outputs, the relative name joined to it,
// the expected result and the expected placement.
struct PlaceCase {
  const char* folder;
  const char* relative;
  const char* path;  // the output, or the folder itself when it cannot be placed
  Placement placement;
};

// Separators come out as backslashes, and "." and ".." are resolved. For example, with
// "C:\out\.\x\.." and "a.txt", "." is dropped and "x\.." cancels, which gives "C:\out\a.txt". A
// drive-relative root such as "C:out" or "D:" takes no separator. "x\..\C:y" keeps a leading ".\"
// so "C:y" is not read as a drive. "t/.." ends on the share itself (Folder). A ".." above the
// folder, a drive prefix, or a leading "/" in the relative name is Outside.
TEST(WindowsPath, OutputsKeepEachFormOfRootExactly) {
  const PlaceCase cases[] = {
      {"\\\\?\\UNC\\localhost\\share\\out", "a.txt", "\\\\?\\UNC\\localhost\\share\\out\\a.txt",
       Placement::Inside},
      {"\\\\?\\unc\\server\\share", "t/a.txt", "\\\\?\\unc\\server\\share\\t\\a.txt", Placement::Inside},
      {"\\\\localhost\\share\\out", "a.txt", "\\\\localhost\\share\\out\\a.txt", Placement::Inside},
      {"//localhost/share/out/", "t/a.txt", "\\\\localhost\\share\\out\\t\\a.txt", Placement::Inside},
      {"\\\\?\\C:\\out", "t/a.txt", "\\\\?\\C:\\out\\t\\a.txt", Placement::Inside},
      {"\\\\?\\C:\\", "a.txt", "\\\\?\\C:\\a.txt", Placement::Inside},
      {"C:\\out\\.\\x\\..", "a.txt", "C:\\out\\a.txt", Placement::Inside},
      {"C:/out", "a.txt", "C:\\out\\a.txt", Placement::Inside},
      {"C:out", "a.txt", "C:out\\a.txt", Placement::Inside},
      {"D:", "a.txt", "D:a.txt", Placement::Inside},
      {"\\out", "a.txt", "\\out\\a.txt", Placement::Inside},
      {"out", "t/./s/../a.txt", "out\\t\\a.txt", Placement::Inside},
      {"..\\out", "a.txt", "..\\out\\a.txt", Placement::Inside},
      {".", "a.txt", "a.txt", Placement::Inside},
      {"\\\\server\\share", "t/..", "\\\\server\\share", Placement::Folder},
      {"\\\\server\\share\\out", "..", "\\\\server\\share\\out", Placement::Outside},
      {"\\\\?\\UNC\\server\\share\\out", "t/../../a.txt", "\\\\?\\UNC\\server\\share\\out\\a.txt",
       Placement::Outside},
      {"C:\\out", "C:a.txt", "C:\\out\\C:a.txt", Placement::Outside},
      {"C:\\out", "/a.txt", "C:\\out\\a.txt", Placement::Outside},
      // A share or a name that ends in ':' is still followed by a separator; only a drive's
      // current folder ("C:") is not.
      {"\\\\localhost\\c:\\out", "a.txt", "\\\\localhost\\c:\\out\\a.txt", Placement::Inside},
      {"\\\\localhost\\c:", "t/a.txt", "\\\\localhost\\c:\\t\\a.txt", Placement::Inside},
      {"\\\\?\\UNC\\localhost\\c:", "a.txt", "\\\\?\\UNC\\localhost\\c:\\a.txt", Placement::Inside},
      {"C:\\out:", "a.txt", "C:\\out:\\a.txt", Placement::Inside},
      {"x\\..\\C:y", "a.txt", ".\\C:y\\a.txt", Placement::Inside},
      {"\\\\server.example\\share$\\out", "a.txt", "\\\\server.example\\share$\\out\\a.txt",
       Placement::Inside},
      {"\\\\server\\.share\\out", "a.txt", "\\\\server\\.share\\out\\a.txt", Placement::Inside},
  };
  for (const auto& c : cases) {
    // Naming the folder and the relative name lets a failure point to its row.
    SCOPED_TRACE(std::string(c.folder) + " + " + c.relative);
    const WindowsOutputPlace place = PlaceWindowsOutput(c.folder, c.relative);
    EXPECT_EQ(place.placement, c.placement);
    if (c.placement != Placement::Outside) {
      EXPECT_EQ(place.path, c.path);
    }
  }
}

// Each form must be refused by both the split and the placement, so the two entry points agree.
TEST(WindowsPath, FormsThatCannotBePlacedExactlyAreRefused) {
  // Device paths, volume names, a share without its name, names that the extended form
  // takes literally, and ".." above a root: the program cannot say where a file would go.
  for (const char* folder :
       {"\\\\.\\C:\\out", "\\\\.\\pipe\\x", "\\\\?\\Volume{0a1b}\\out", "\\\\server", "\\\\server\\",
        "\\\\\\share", "\\\\?\\UNC\\server", "\\\\?\\C:\\out\\..\\x", "\\\\?\\C:\\out\\.", "\\\\?\\C:/out",
        "C:\\..\\out", "\\\\server\\share\\..\\other", "\\\\?\\UNC\\server\\share\\..", "\\\\?/C:/out",
        // A server or share that is "." or "..", or ends in a dot or a space.
        "\\\\..\\share\\out", "\\\\server\\..\\out", "\\\\server\\.\\out", "\\\\?\\UNC\\..\\..\\x",
        "\\\\server.\\share", "\\\\server \\share\\out", "\\\\server\\share.\\out", "//server/share /out"}) {
    SCOPED_TRACE(folder);
    EXPECT_FALSE(SplitWindowsPath(folder).placeable);
    EXPECT_EQ(PlaceWindowsOutput(folder, "a.txt").placement, Placement::Unplaceable);
  }
}

// An extended UNC path keeps "\\?\UNC\host\share" whole as its root, with only the rest as names.
// A relative path counts its leading ".." in up, not in names, and joining writes them back.
TEST(WindowsPath, SplitGivesTheRootAndTheNames) {
  const WindowsPath unc = SplitWindowsPath("\\\\?\\UNC\\host\\share\\a\\b");
  EXPECT_TRUE(unc.placeable);
  EXPECT_TRUE(unc.absolute);
  EXPECT_EQ(unc.root, "\\\\?\\UNC\\host\\share");
  EXPECT_EQ(unc.names, (std::vector<std::string>{"a", "b"}));
  const WindowsPath relative = SplitWindowsPath("..\\..\\a");
  EXPECT_FALSE(relative.absolute);
  EXPECT_EQ(relative.up, 2);
  EXPECT_EQ(JoinWindowsPath(relative), "..\\..\\a");
}

// The second column is the normal form: "/" becomes "\", a trailing separator is dropped,
// "x\..\C:y" gains ".\", "\\?\C:" gains its root "\", and "a\.." becomes ".". Splitting that form
// again must give the same root, names and up, so a second round changes nothing.
TEST(WindowsPath, SplitPathsJoinBackToTheSamePath) {
  const std::pair<const char*, const char*> cases[] = {
      {"\\\\localhost\\c:\\out", "\\\\localhost\\c:\\out"},
      {"\\\\?\\UNC\\host\\c:\\out", "\\\\?\\UNC\\host\\c:\\out"},
      {"C:\\a:\\b", "C:\\a:\\b"},
      {"C:a\\b", "C:a\\b"},
      {"x\\..\\C:y", ".\\C:y"},
      {".\\C:y\\z", ".\\C:y\\z"},
      {"..\\C:y", "..\\C:y"},
      {"//host/share/a/", "\\\\host\\share\\a"},
      {"\\\\?\\C:", "\\\\?\\C:\\"},
      {"a\\..", "."},
  };
  for (const auto& [path, joined] : cases) {
    SCOPED_TRACE(path);
    const WindowsPath split = SplitWindowsPath(path);
    // ASSERT ends the whole test at the first row that cannot be split.
    ASSERT_TRUE(split.placeable);
    EXPECT_EQ(JoinWindowsPath(split), joined);
    const WindowsPath again = SplitWindowsPath(JoinWindowsPath(split));
    EXPECT_EQ(again.root, split.root);
    EXPECT_EQ(again.names, split.names);
    EXPECT_EQ(again.up, split.up);
  }
}

// The first name ending in "." or " " is expected, or "" when none does. Names that are "." or
// ".." do not count, nor does "C:.". A name in the extended form "\\?\C:\..." is not reported,
// since that form takes names literally.
TEST(WindowsPath, NamesEndingInADotOrASpaceAreFound) {
  const std::pair<const char*, const char*> cases[] = {
      {"t\\a.txt.", "a.txt."},
      {"t\\sub.\\a.txt", "sub."},
      {"t\\ \\a.txt", " "},
      {"a.txt ", "a.txt "},
      {"C:\\t\\...\\a", "..."},
      {"t\\a.txt", ""},
      {".\\a.txt", ""},
      {"..\\t\\a.txt", ""},
      {"\\\\?\\C:\\t\\a.txt.", ""},
      {"C:.", ""},
      {"\\\\host\\share\\a.", "a."},
  };
  // With no trace here, the path is streamed after the check so a failure names its row.
  for (const auto& [path, name] : cases) EXPECT_EQ(NameEndingInDotOrSpace(path), name) << path;
}

}  // namespace
