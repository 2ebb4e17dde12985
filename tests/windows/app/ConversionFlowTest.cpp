// A click on the start button: the source picker, the destination picker, the conversion
// and its one message, through the real window.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "AppSession.h"
#include "EnDecode.h"

namespace {

using namespace app;
using testfiles::Bytes;
using testfiles::ReadBytes;
using testfiles::TextBytes;
using testfiles::WriteBytes;

// The outcome texts compared with the program's one message, written exactly as the program shows
// them, so any change in the program's wording must be copied here.
constexpr const char* kSucceeded = "En/Decoding Succesful..";
constexpr const char* kSourceNotOpened = "Cannot Open Source files";
constexpr const char* kCannotWrite = "Cannot write file..";

// Builds the expected destination for a source. The buffer is taken by value, so the caller's
// bytes stay as they are while the copy is converted in place over its whole length; the size is
// narrowed to 32 bits, which the small samples here fit.
Bytes Encoded(Bytes bytes) {
  EnDecodeBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  return bytes;
}

// Every byte value, with CR LF and a Korean text in the code page 949 among them.
Bytes SampleText() {
  // Plain lines with CR LF come first, then every value 0 through 255 once, then 8 more bytes, so
  // the sample is the text plus 264 bytes and a round trip touches each byte value.
  Bytes bytes = TextBytes("Velmoran quest text, line 1\r\nABC xyz 0123 [@`{]\r\n");
  for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<std::uint8_t>(value));
  for (std::uint8_t b : {0xC7, 0xD1, 0xB1, 0xB9, 0xBE, 0xEE, 0x0D, 0x0A}) bytes.push_back(b);
  return bytes;
}

// Clears the read-only attribute again when the test ends, so the folder can go.
class ReadOnly {
 public:
  explicit ReadOnly(const std::filesystem::path& file) : file_(file.wstring()) {
    set_ = SetFileAttributesW(file_.c_str(), FILE_ATTRIBUTE_READONLY) != 0;
  }
  ~ReadOnly() { SetFileAttributesW(file_.c_str(), FILE_ATTRIBUTE_NORMAL); }
  bool Set() const { return set_; }

 private:
  std::wstring file_;
  bool set_ = false;
};

using Conversion = Session;

// Converting quest.txt gives quest.enc, and converting quest.enc gives quest.dec equal to the
// original, so the test checks that one conversion undoes the other.
TEST_F(Conversion, ConvertsAFileAndASecondConversionRestoresItByteForByte) {
  const Bytes original = SampleText();
  WriteBytes(folder_ / "quest.txt", original);

  EXPECT_EQ(Convert(Path("quest.txt"), Path("quest.enc")), kSucceeded);
  ExpectIdle();
  const Bytes encoded = ReadBytes(folder_ / "quest.enc");
  // The program's output must equal the in-test conversion and must differ from the input, so a
  // plain copy of the source fails here.
  EXPECT_EQ(encoded, Encoded(original));
  EXPECT_NE(encoded, original);
  EXPECT_EQ(ReadBytes(folder_ / "quest.txt"), original) << "the source is left as it was";

  EXPECT_EQ(Convert(Path("quest.enc"), Path("quest.dec")), kSucceeded);
  ExpectIdle();
  EXPECT_EQ(ReadBytes(folder_ / "quest.dec"), original);
}

// b.txt starts with 49 bytes and the expected result has 14 ("Hello, World" plus CR LF), so any
// tail of the old content left in the file fails the comparison.
TEST_F(Conversion, ReplacesAnExistingDestinationAfterAskingAndConvertsAFileInPlace) {
  WriteBytes(folder_ / "a.txt", TextBytes("Hello, World\r\n"));
  WriteBytes(folder_ / "b.txt", TextBytes("an older and much longer content than the new one"));
  EXPECT_EQ(Convert(Path("a.txt"), Path("b.txt"), /*replacing=*/true), kSucceeded);
  EXPECT_EQ(ReadBytes(folder_ / "b.txt"), TextBytes("Svool, Dliow\r\n"));

  // Converting b.txt onto itself must give back the text of a.txt, which checks the in-place case
  // where source and destination are one file.
  EXPECT_EQ(Convert(Path("b.txt"), Path("b.txt"), /*replacing=*/true), kSucceeded);
  EXPECT_EQ(ReadBytes(folder_ / "b.txt"), TextBytes("Hello, World\r\n"));
  ExpectIdle();
}

// A zero-length source still yields the success message and a destination file that exists with
// size 0.
TEST_F(Conversion, AnEmptySourceGivesAnEmptyDestination) {
  WriteBytes(folder_ / "empty.txt", {});
  EXPECT_EQ(Convert(Path("empty.txt"), Path("out.txt")), kSucceeded);
  ASSERT_TRUE(std::filesystem::exists(folder_ / "out.txt"));
  EXPECT_EQ(std::filesystem::file_size(folder_ / "out.txt"), 0u);
  ExpectIdle();
}

// The name is typed before cancelling, so the test also shows that a typed but unconfirmed name
// starts nothing; afterwards no file besides in.txt exists.
TEST_F(Conversion, CancellingTheSourcePickerEndsTheClick) {
  WriteBytes(folder_ / "in.txt", TextBytes("abc"));
  HWND open = ClickStart();
  ASSERT_NE(open, nullptr);
  // The picker is owned by the main window, and the main window is disabled while the picker is
  // open.
  EXPECT_EQ(GetWindow(open, GW_OWNER), main_);
  EXPECT_FALSE(IsWindowEnabled(main_)) << "the picker is modal";
  ASSERT_TRUE(gui::SetName(open, Path("in.txt")));
  Cancel(open);
  ExpectIdle();  // no destination picker, no message
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"in.txt"});
}

// Runs once with the source present and once with it removed while the destination picker is open;
// in both, cancelling must leave no out.txt and show no message.
TEST_F(Conversion, CancellingTheDestinationPickerOpensNoFileEvenForAMissingSource) {
  struct Case {
    const char* name;
    bool deleteSource;
  };
  // Both cases share one folder, so in.txt is written again at the start of each pass after the
  // second case removed it.
  for (const Case& c : {Case{"source present", false}, Case{"source deleted", true}}) {
    SCOPED_TRACE(c.name);
    WriteBytes(folder_ / "in.txt", TextBytes("abc"));
    HWND open = ClickStart();
    ASSERT_NE(open, nullptr);
    Confirm(open, Path("in.txt"));
    HWND save = WaitPicker(open);
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(GetWindow(save, GW_OWNER), main_);
    if (c.deleteSource) std::filesystem::remove(folder_ / "in.txt");
    ASSERT_TRUE(gui::SetName(save, Path("out.txt")));
    Cancel(save);
    ExpectIdle();  // no message, not even "Cannot Open Source files"
    EXPECT_FALSE(std::filesystem::exists(folder_ / "out.txt"));
    EXPECT_EQ(std::filesystem::exists(folder_ / "in.txt"), !c.deleteSource);
  }
}

// The source disappears after the first picker closed; the error may only appear once the
// destination is confirmed and the replace question is answered, and out.txt must keep its old
// content.
TEST_F(Conversion, ASourceDeletedBetweenThePickersIsReportedAfterBoth) {
  WriteBytes(folder_ / "in.txt", TextBytes("abc"));
  WriteBytes(folder_ / "out.txt", TextBytes("kept"));
  HWND open = ClickStart();
  ASSERT_NE(open, nullptr);
  Confirm(open, Path("in.txt"));
  HWND save = WaitPicker(open);
  ASSERT_NE(save, nullptr);
  std::filesystem::remove(folder_ / "in.txt");
  // Waits only the short kQuiet time and expects no outcome box, so a message shown while the
  // destination picker is still open fails here.
  EXPECT_FALSE(process_->WaitForWindow(IsOutcomeBox, kQuiet)) << "a message came before the destination";
  Confirm(save, Path("out.txt"), /*replacing=*/true);
  EXPECT_EQ(TakeMessage(), kSourceNotOpened);
  ExpectIdle();
  EXPECT_EQ(ReadBytes(folder_ / "out.txt"), TextBytes("kept"));
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"out.txt"});
}

// The guard marks locked.txt read-only and clears the attribute at scope exit so the folder can be
// removed. The replace question is answered yes, then the write error is shown, and neither file
// changes nor does a new one appear.
TEST_F(Conversion, AReadOnlyDestinationIsReportedAfterTheQuestionAndKept) {
  WriteBytes(folder_ / "in.txt", TextBytes("abc"));
  WriteBytes(folder_ / "locked.txt", TextBytes("old content"));
  ReadOnly readOnly(folder_ / "locked.txt");
  ASSERT_TRUE(readOnly.Set());
  EXPECT_EQ(Convert(Path("in.txt"), Path("locked.txt"), /*replacing=*/true), kCannotWrite);
  ExpectIdle();
  EXPECT_EQ(ReadBytes(folder_ / "locked.txt"), TextBytes("old content"));
  EXPECT_EQ(ReadBytes(folder_ / "in.txt"), TextBytes("abc"));
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"in.txt", "locked.txt"}));
}

// Two quoted names select two files; both orders are tried, and only the first listed is
// converted. The run counter gives each pass its own destination (out0.txt, out1.txt), so no
// replace question comes up.
TEST_F(Conversion, WithSeveralFilesSelectedOnlyTheFirstListedIsConverted) {
  struct Case {
    const char* typed;
    const char* converted;
    const char* untouched;
  };
  const Case cases[] = {
      {"\"one.txt\" \"two.txt\"", "one.txt", "two.txt"},
      {"\"two.txt\" \"one.txt\"", "two.txt", "one.txt"},
  };
  WriteBytes(folder_ / "one.txt", TextBytes("first file"));
  WriteBytes(folder_ / "two.txt", TextBytes("SECOND FILE"));
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string out = "out" + std::to_string(run++) + ".txt";
    HWND open = ClickStart();
    ASSERT_NE(open, nullptr);
    Confirm(open, c.typed);  // names in the picker's folder, the folder the program started in
    HWND save = WaitPicker(open);
    ASSERT_NE(save, nullptr);
    Confirm(save, Path(out));
    EXPECT_EQ(TakeMessage(), kSucceeded);
    ExpectIdle();
    // Compared with the in-test conversion of the file that should have been picked; both sources
    // are then checked to be unchanged.
    EXPECT_EQ(ReadBytes(folder_ / out), Encoded(ReadBytes(folder_ / c.converted)));
  }
  EXPECT_EQ(ReadBytes(folder_ / "one.txt"), TextBytes("first file"));
  EXPECT_EQ(ReadBytes(folder_ / "two.txt"), TextBytes("SECOND FILE"));
}

// Confirming a missing name must bring up a dialog owned by the picker itself while the picker
// stays visible; after it is dismissed and the picker cancelled, the folder is still empty.
TEST_F(Conversion, TheSourcePickerRefusesAFileThatDoesNotExist) {
  HWND open = ClickStart();
  ASSERT_NE(open, nullptr);
  ASSERT_TRUE(gui::SetName(open, Path("missing.txt")));
  gui::Press(open, IDOK);
  // Any dialog other than the picker counts as the warning.
  HWND warning = process_->WaitForWindow([&](HWND w) { return w != open && gui::IsDialog(w); });
  ASSERT_NE(warning, nullptr) << "no warning about the missing file";
  EXPECT_EQ(GetWindow(warning, GW_OWNER), open);
  EXPECT_TRUE(IsWindowVisible(open)) << "the picker stays open";
  gui::Press(warning, IDOK);
  ASSERT_TRUE(gui::WaitGone(warning));
  Cancel(open);
  ExpectIdle();
  EXPECT_TRUE(folder_.Names().empty());
}

// Answering No to the replace question leads back to the destination picker instead of ending the
// click, and out.txt keeps its content.
TEST_F(Conversion, DecliningToReplaceTheDestinationReturnsToThePicker) {
  WriteBytes(folder_ / "in.txt", TextBytes("abc"));
  WriteBytes(folder_ / "out.txt", TextBytes("kept"));
  HWND open = ClickStart();
  ASSERT_NE(open, nullptr);
  Confirm(open, Path("in.txt"));
  HWND save = WaitPicker(open);
  ASSERT_NE(save, nullptr);
  ASSERT_TRUE(gui::SetName(save, Path("out.txt")));
  gui::Press(save, IDOK);
  AnswerPrompt(IDNO);
  EXPECT_TRUE(IsWindowVisible(save)) << "the destination picker stays open";
  Cancel(save);
  ExpectIdle();
  EXPECT_EQ(ReadBytes(folder_ / "out.txt"), TextBytes("kept"));
}

// Each picker must offer the name last confirmed in it: a cancel with another name typed does not
// change what is offered, and confirming with an empty typed name takes the offered one. Here abc
// converts to zyx, and Changed to Xszmtvw.
TEST_F(Conversion, EachPickerOffersTheNameLastConfirmedInItAndCancelKeepsIt) {
  WriteBytes(folder_ / "first.txt", TextBytes("abc"));
  WriteBytes(folder_ / "other.txt", TextBytes("other"));
  EXPECT_EQ(Convert(Path("first.txt"), Path("first.enc")), kSucceeded);
  EXPECT_EQ(ReadBytes(folder_ / "first.enc"), TextBytes("zyx"));

  // Cancelled with another name typed: the name confirmed before stays.
  HWND open = ClickStart();
  ASSERT_NE(open, nullptr);
  // Only requires that the offered name contains first.txt, so a folder in front of it does not
  // matter.
  EXPECT_NE(gui::Name(open).find("first.txt"), std::string::npos) << gui::Name(open);
  ASSERT_TRUE(gui::SetName(open, Path("other.txt")));
  Cancel(open);
  ExpectIdle();

  // The source picker still offers first.txt; the destination picker is cancelled with
  // another name typed.
  open = ClickStart();
  ASSERT_NE(open, nullptr);
  EXPECT_NE(gui::Name(open).find("first.txt"), std::string::npos) << gui::Name(open);
  Confirm(open, "");
  HWND save = WaitPicker(open);
  ASSERT_NE(save, nullptr);
  EXPECT_NE(gui::Name(save).find("first.enc"), std::string::npos) << gui::Name(save);
  ASSERT_TRUE(gui::SetName(save, Path("other.enc")));
  Cancel(save);
  ExpectIdle();

  // Both offered names confirmed as they are: first.txt, changed meanwhile, is converted
  // into first.enc again.
  WriteBytes(folder_ / "first.txt", TextBytes("Changed"));
  open = ClickStart();
  ASSERT_NE(open, nullptr);
  Confirm(open, "");
  save = WaitPicker(open);
  ASSERT_NE(save, nullptr);
  EXPECT_NE(gui::Name(save).find("first.enc"), std::string::npos) << gui::Name(save);
  Confirm(save, "", /*replacing=*/true);
  EXPECT_EQ(TakeMessage(), kSucceeded);
  ExpectIdle();
  EXPECT_EQ(ReadBytes(folder_ / "first.enc"), TextBytes("Xszmtvw"));
  // No other.enc or other new file exists, so the name typed before the cancel was never used.
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"first.enc", "first.txt", "other.txt"}));
}

}  // namespace
