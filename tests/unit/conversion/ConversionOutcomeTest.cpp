// What the desktop tool's conversion tells its host: one message per conversion, with the
// outcome's text, once the conversion is over; and a file picked as both source and
// destination under two spellings is converted in place. Built natively and for Windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FileConversion.h"
#include "TestFiles.h"

namespace {

using namespace testfiles;
namespace fs = std::filesystem;

TEST(OutcomeText, EachOutcomeHasItsText) {
  EXPECT_STREQ(OutcomeText(ConversionOutcome::SourceNotOpened), "Cannot Open Source files");
  EXPECT_STREQ(OutcomeText(ConversionOutcome::DestinationNotOpened), "Cannot write file..");
  EXPECT_STREQ(OutcomeText(ConversionOutcome::ShortWrite), "Cannot write file..");
  EXPECT_STREQ(OutcomeText(ConversionOutcome::Succeeded), "En/Decoding Succesful..");
}

// The message comes once per conversion, with its outcome's text, and only after the
// destination is in place: what the user reads is already true on disk.
TEST(EnDecodeFile, ShowsOneMessageOnceTheConversionIsOver) {
  TempFolder folder;
  WriteBytes(folder / "in", TextBytes("abc"));
  WriteBytes(folder / "long", Bytes(3 << 20, 'a'));
  const struct {
    const char* name;
    std::string source;
    std::string destination;
    ConversionOutcome outcome;
    const char* text;
    Bytes converted;  // what the destination holds when the message is shown
  } cases[] = {
      {"converted", Utf8(folder / "in"), Utf8(folder / "out"), ConversionOutcome::Succeeded,
       "En/Decoding Succesful..", TextBytes("zyx")},
      {"in place", Utf8(folder / "long"), Utf8(folder / "long"), ConversionOutcome::Succeeded,
       "En/Decoding Succesful..", Bytes(3 << 20, 'z')},
      {"missing source",
       Utf8(folder / "missing"),
       Utf8(folder / "out2"),
       ConversionOutcome::SourceNotOpened,
       "Cannot Open Source files",
       {}},
      {"source is a folder",
       Utf8(folder.Path()),
       Utf8(folder / "out3"),
       ConversionOutcome::SourceNotOpened,
       "Cannot Open Source files",
       {}},
      {"destination in a missing folder",
       Utf8(folder / "in"),
       Utf8(folder / "none" / "out"),
       ConversionOutcome::DestinationNotOpened,
       "Cannot write file..",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> shown;
    Bytes whenShown;
    const auto show = [&](const std::string& text) {
      shown.push_back(text);
      if (fs::is_regular_file(FromUtf8(c.destination))) whenShown = ReadBytes(FromUtf8(c.destination));
    };
    EXPECT_EQ(EnDecodeFile(c.source, c.destination, show), c.outcome);
    EXPECT_EQ(shown, std::vector<std::string>{c.text});
    EXPECT_TRUE(whenShown == c.converted) << "the message came before the converted file was in place";
  }
}

// Spellings of folder/f that are not the string folder/f: "." and ".." in it, and another
// name of the same file (a hard link, which the new content replaces, as any name).
std::vector<std::pair<std::string, fs::path>> OtherSpellings(const TempFolder& folder) {
  fs::create_directory(folder / "sub");
  return {{"dot", folder.Path() / "." / "f"},
          {"dot-dot", folder.Path() / "sub" / ".." / "f"},
          {"hard link", folder / "hard"}};
}

TEST(EnDecodeFile, TheSameFileUnderAnotherSpellingIsConvertedInPlace) {
  TempFolder folder;
  for (const auto& [name, destination] : OtherSpellings(folder)) {
    SCOPED_TRACE(name);
    WriteBytes(folder / "f", TextBytes("abc"));
    if (name == "hard link") fs::create_hard_link(folder / "f", destination);
    const std::vector<std::string> names = folder.Names();
    std::vector<std::string> shown;
    const auto show = [&](const std::string& text) { shown.push_back(text); };
    EXPECT_EQ(EnDecodeFile(Utf8(folder / "f"), Utf8(destination), show), ConversionOutcome::Succeeded);
    EXPECT_EQ(shown, std::vector<std::string>{"En/Decoding Succesful.."});
    EXPECT_EQ(ReadBytes(destination), TextBytes("zyx"));
    EXPECT_EQ(folder.Names(), names);
  }
}

}  // namespace
