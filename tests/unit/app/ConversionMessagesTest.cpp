// What the desktop tool says after a conversion: one message, with the outcome's text,
// once the conversion is over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConversionMessages.h"
#include "EnDecode.h"
#include "TestFiles.h"

namespace {

using namespace testfiles;

TEST(OutcomeText, EachOutcomeHasItsText) {
  EXPECT_STREQ(OutcomeText(ConversionOutcome::SourceNotOpened), "Cannot Open Source files");
  EXPECT_STREQ(OutcomeText(ConversionOutcome::DestinationNotOpened), "Cannot write file..");
  EXPECT_STREQ(OutcomeText(ConversionOutcome::ShortWrite), "Cannot write file..");
  EXPECT_STREQ(OutcomeText(ConversionOutcome::Succeeded), "En/Decoding Succesful..");
}

// The message comes once per conversion, with its outcome's text, and only after the
// destination is in place: what the user reads is already true on disk.
TEST(EnDecodeFileAndTell, ShowsOneMessageOnceTheConversionIsOver) {
  TempFolder folder;
  WriteBytes(folder / "in", TextBytes("abc"));
  const struct {
    const char* name;
    std::string source;
    std::string destination;
    ConversionOutcome outcome;
    const char* text;
  } cases[] = {
      {"converted", Utf8(folder / "in"), Utf8(folder / "out"), ConversionOutcome::Succeeded,
       "En/Decoding Succesful.."},
      {"missing source", Utf8(folder / "missing"), Utf8(folder / "out2"), ConversionOutcome::SourceNotOpened,
       "Cannot Open Source files"},
      {"destination in a missing folder", Utf8(folder / "in"), Utf8(folder / "none" / "out"),
       ConversionOutcome::DestinationNotOpened, "Cannot write file.."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> shown;
    Bytes destinationWhenShown;
    const auto show = [&](const std::string& text) {
      shown.push_back(text);
      if (std::filesystem::exists(c.destination)) destinationWhenShown = ReadBytes(c.destination);
    };
    EXPECT_EQ(EnDecodeFileAndTell(c.source, c.destination, show), c.outcome);
    EXPECT_EQ(shown, std::vector<std::string>{c.text});
    if (c.outcome == ConversionOutcome::Succeeded) {
      EXPECT_EQ(destinationWhenShown, TextBytes("zyx"));
    }
  }
}

}  // namespace
