// Where a Windows symbolic link whose target is missing leads: the file to make for each
// form of reparse data, and every form that cannot be placed exactly refused with why.
#include <gtest/gtest.h>

#include <string_view>

#include "LinkTarget.h"

namespace {

using namespace std::string_view_literals;

struct TargetCase {
  std::string_view link;        // the link's own final path
  std::string_view substitute;  // as the reparse data holds it (it may hold a NUL)
  bool relative;
  std::string_view path;  // the file to make; "" when refused
  std::string_view why;   // a part of the refusal
};

TEST(LinkTarget, MissingTargetIsPlacedExactlyOrRefused) {
  const TargetCase cases[] = {
      // Absolute targets: the system's "\??\" names, in their Win32 extended form.
      {R"(C:\d\l.txt)", R"(\??\D:\data\x.txt)", false, R"(\\?\D:\data\x.txt)", ""},
      {R"(C:\d\l.txt)", R"(\??\UNC\server\share\out\x.txt)", false, R"(\\?\UNC\server\share\out\x.txt)", ""},
      {R"(C:\d\l.txt)", R"(\??\unc\server\share\x.txt)", false, R"(\\?\UNC\server\share\x.txt)", ""},
      {R"(C:\d\l.txt)", R"(\??\Volume{0b1c2d3e-0000-0000-0000-000000000000}\x.txt)", false, "",
       "drive or share"},
      {R"(C:\d\l.txt)", R"(\??\COM1)", false, "", "drive or share"},
      {R"(C:\d\l.txt)", R"(\Device\HarddiskVolume2\x.txt)", false, "", "drive or share"},
      {R"(C:\d\l.txt)", R"(C:\data\x.txt)", false, "", "drive or share"},
      {R"(C:\d\l.txt)", R"(\??\UNC\server)", false, "", "drive or share"},
      {R"(C:\d\l.txt)", R"(\??\UNC\\share\x.txt)", false, "", "drive or share"},
      {R"(C:\d\l.txt)", R"(\??\D:\)", false, "", "empty name"},
      {R"(C:\d\l.txt)", R"(\??\D:\data\..\x.txt)", false, "", "\"..\""},
      {R"(C:\d\l.txt)", R"(\??\D:\data\.\x.txt)", false, "", "\".\""},
      {R"(C:\d\l.txt)", R"(\??\D:\data\\x.txt)", false, "", "empty name"},
      {R"(C:\d\l.txt)", R"(\??\D:\data/x.txt)", false, "", "'/' or ':'"},
      {R"(C:\d\l.txt)", R"(\??\D:\data\x.txt:stream)", false, "", "'/' or ':'"},
      {R"(C:\d\l.txt)", R"(\??\D:\data\x.txt.)", false, "", "ends in a dot"},
      {R"(C:\d\l.txt)", R"(\??\D:\sub \x.txt)", false, "", "ends in a dot or a space"},
      {R"(C:\d\l.txt)", R"(\??\D:\data\nul.txt)", false, "", "nul.txt is a device name"},
      {R"(C:\d\l.txt)", R"(\??\D:\data\Com1 .log)", false, "", "is a device name"},
      {R"(C:\d\l.txt)", R"(\??\D:\data\lpt²)", false, "", "is a device name"},
      {R"(C:\d\l.txt)", R"(\??\D:\con\x.txt)", false, R"(\\?\D:\con\x.txt)", ""},
      {R"(C:\d\l.txt)", R"(\??\D:\data\console.txt)", false, R"(\\?\D:\data\console.txt)", ""},
      // Relative targets: below the folder that holds the link, as its final path has it.
      {R"(C:\d\l.txt)", "x.txt", true, R"(\\?\C:\d\x.txt)", ""},
      {R"(C:\d\l.txt)", R"(sub\.\x.txt)", true, R"(\\?\C:\d\sub\x.txt)", ""},
      {R"(C:\l.txt)", R"(.\x.txt)", true, R"(\\?\C:\x.txt)", ""},
      {R"(\\server\share\d\l.txt)", "x.txt", true, R"(\\?\UNC\server\share\d\x.txt)", ""},
      {R"(\\server\share\l.txt)", "x.txt", true, R"(\\?\UNC\server\share\x.txt)", ""},
      {R"(C:\d\l.txt)", R"(..\x.txt)", true, "", "\"..\""},
      {R"(C:\d\l.txt)", R"(sub\..\x.txt)", true, "", "\"..\""},
      {R"(C:\d\l.txt)", R"(\x.txt)", true, "", "not below"},
      {R"(C:\d\l.txt)", "", true, "", "not below"},
      {R"(C:\d\l.txt)", R"(D:x.txt)", true, "", "'/' or ':'"},
      {R"(C:\d\l.txt)", R"(sub/x.txt)", true, "", "'/' or ':'"},
      {R"(C:\d\l.txt)", R"(.)", true, "", "no file named"},
      {R"(C:\d\l.txt)", R"(sub\)", true, "", "empty name"},
      {R"(C:\d\l.txt)", R"(AUX)", true, "", "AUX is a device name"},
      {R"(C:\d\l.txt)", R"(x.txt )", true, "", "ends in a dot or a space"},
      {R"(\\?\Volume{0b1c2d3e}\l.txt)", "x.txt", true, "", "no drive or share"},
      {R"(\\.\C:\d\l.txt)", "x.txt", true, "", "no drive or share"},
      {R"(l.txt)", "x.txt", true, "", "no drive or share"},
      // The server and the share are names as any other: never "..", a last dot or space,
      // ':' or a NUL, which would reach another share than the one written.
      {R"(C:\d\l.txt)", R"(\??\UNC\..\..\x.txt)", false, "", "the server or share: \"..\""},
      {R"(C:\d\l.txt)", R"(\??\UNC\server\..\x.txt)", false, "", "the server or share: \"..\""},
      {R"(C:\d\l.txt)", R"(\??\UNC\.\share\x.txt)", false, "", "the server or share"},
      {R"(C:\d\l.txt)", R"(\??\UNC\server.\share\x.txt)", false, "", "server. ends in a dot"},
      {R"(C:\d\l.txt)", R"(\??\UNC\server \share\x.txt)", false, "", "ends in a dot or a space"},
      {R"(C:\d\l.txt)", R"(\??\UNC\server\share.\x.txt)", false, "", "share. ends in a dot"},
      {R"(C:\d\l.txt)", R"(\??\UNC\server\share \x.txt)", false, "", "ends in a dot or a space"},
      {R"(C:\d\l.txt)", R"(\??\UNC\server\c:\x.txt)", false, "", "the server or share: '/' or ':'"},
      {R"(C:\d\l.txt)", R"(\??\UNC\host:1\share\x.txt)", false, "", "the server or share: '/' or ':'"},
      {R"(C:\d\l.txt)", "\\??\\UNC\\ser\0ver\\share\\x.txt"sv, false, "", "NUL"},
      {R"(\\server.\share\l.txt)", "x.txt", true, "", "the link's folder: the server or share"},
      {R"(\\server\c:\l.txt)", "x.txt", true, "", "the link's folder: the server or share"},
      {R"(\\server\share)", "x.txt", true, "", "the link is a root"},
      {R"(C:\)", "x.txt", true, "", "the link is a root"},
      // A NUL, where the system would cut the name, a control character or a wildcard.
      {R"(C:\d\l.txt)", "\\??\\D:\\data\\x\0.exe\\x.txt"sv, false, "", "NUL"},
      {R"(C:\d\l.txt)", "\\??\\D:\\data\\x.txt\0"sv, false, "", "NUL"},
      {R"(C:\d\l.txt)", "x.txt\0.exe"sv, true, "", "NUL"},
      {"C:\\d\0e\\l.txt"sv, "x.txt", true, "", "the link's folder: a NUL"},
      {R"(C:\d\l.txt)", "x\x01.txt", true, "", "a control character"},
      {R"(C:\d\l.txt)", R"(\??\D:\data\x?.txt)", false, "", "<>\"|?*"},
      {R"(C:\d\l.txt)", R"(a|b.txt)", true, "", "<>\"|?*"},
      // Their neighbours that stay accepted.
      {R"(C:\d\l.txt)", R"(\??\UNC\server.example\share$\x.txt)", false,
       R"(\\?\UNC\server.example\share$\x.txt)", ""},
      {R"(C:\d\l.txt)", R"(\??\UNC\10.0.0.1\.share\x.txt)", false, R"(\\?\UNC\10.0.0.1\.share\x.txt)", ""},
      {R"(C:\d\l.txt)", R"(\??\D:\a b\..x.txt)", false, R"(\\?\D:\a b\..x.txt)", ""},
      {R"(\\server.example\share$\l.txt)", "x.txt", true, R"(\\?\UNC\server.example\share$\x.txt)", ""},
      {R"(C:\d\l.txt)", "\xED\x95\x9C.txt", true, "\\\\?\\C:\\d\\\xED\x95\x9C.txt", ""},
  };
  for (const TargetCase& c : cases) {
    SCOPED_TRACE(std::string(c.link) + " -> " + std::string(c.substitute));
    const LinkTarget target =
        SymbolicLinkTarget(std::string(c.link), std::string(c.substitute), "", c.relative);
    EXPECT_EQ(target.path, c.path);
    if (!c.path.empty()) {
      EXPECT_EQ(target.refusal, "");
    } else {
      EXPECT_NE(target.refusal.find(c.why), std::string::npos) << target.refusal;
    }
  }
}

TEST(LinkTarget, RefusalNamesTheTargetAsUsersSeeIt) {
  const LinkTarget shown =
      SymbolicLinkTarget(R"(C:\d\l.txt)", R"(\??\D:\a\..\x.txt)", R"(D:\a\..\x.txt)", false);
  EXPECT_EQ(shown.refusal,
            "the link leads to D:\\a\\..\\x.txt, which is missing and cannot be placed exactly "
            "(\"..\" in it)");
  const LinkTarget unnamed = SymbolicLinkTarget(R"(C:\d\l.txt)", R"(..\x.txt)", "", true);
  EXPECT_NE(unnamed.refusal.find(R"(leads to ..\x.txt,)"), std::string::npos) << unnamed.refusal;
}

}  // namespace
