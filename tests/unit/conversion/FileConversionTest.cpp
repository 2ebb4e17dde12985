// File conversion behaviour that holds on every platform; built natively and for Windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EnDecode.h"
#include "FileConversion.h"
#include "TestFiles.h"

namespace {

using namespace testfiles;

// Builds the expected output: a copy of the input with EnDecodeByte applied to each byte. The copy
// is taken by value, so the caller's bytes stay as they were.
Bytes Mapped(Bytes bytes) {
  for (auto& byte : bytes) byte = EnDecodeByte(byte);
  return bytes;
}

// Holds every value from 0 to 255 once, in order, so one conversion checks the image of each
// possible byte.
Bytes AllByteValues() {
  Bytes bytes;
  for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<std::uint8_t>(value));
  return bytes;
}

class FileConversion : public testing::Test {
 protected:
  // Hands both paths over as UTF-8 strings and keeps only the outcome. Tests that need to pass a
  // raw or empty path call ConvertWholeFile themselves.
  ConversionOutcome Convert(const std::filesystem::path& source, const std::filesystem::path& destination) {
    return ConvertWholeFile(Utf8(source), Utf8(destination)).outcome;
  }

  // gtest builds a fresh fixture for each test, so each test starts with its own folder.
  TempFolder folder;
};

TEST_F(FileConversion, WritesTheImageOfEveryByte) {
  const struct {
    const char* name;
    Bytes content;
  } cases[] = {
      {"empty", {}},
      {"text with CRLF", TextBytes("Hello, World!\r\nSecond line\r\n")},
      {"all byte values", AllByteValues()},
      {"one MiB at random", RandomBytes(1 << 20, 3)},
  };
  // The cases reuse in.txt and out.txt, so each one also converts onto the output left by the case
  // before. The empty case must therefore shrink out.txt to nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(folder / "in.txt", c.content);
    EXPECT_EQ(Convert(folder / "in.txt", folder / "out.txt"), ConversionOutcome::Succeeded);
    EXPECT_EQ(ReadBytes(folder / "out.txt"), Mapped(c.content));
    // Reading the source back after converting shows that conversion does not write to it.
    EXPECT_EQ(ReadBytes(folder / "in.txt"), c.content) << "the source changed";
  }
  // Exactly these two names remain, so no working or temporary file is left behind by any case.
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in.txt", "out.txt"}));
}

TEST_F(FileConversion, SecondConversionRestoresTheFirstFile) {
  // An odd size, so the data does not fill a whole number of any power-of-two block.
  const Bytes original = RandomBytes(70'001, 11);
  WriteBytes(folder / "a", original);
  ASSERT_EQ(Convert(folder / "a", folder / "b"), ConversionOutcome::Succeeded);
  // Converting the output again must give back the first bytes, which holds only while the byte
  // mapping is its own inverse.
  ASSERT_EQ(Convert(folder / "b", folder / "c"), ConversionOutcome::Succeeded);
  EXPECT_EQ(ReadBytes(folder / "c"), original);
}

TEST_F(FileConversion, ReplacesALongerDestinationWhole) {
  WriteBytes(folder / "in", TextBytes("abc"));
  WriteBytes(folder / "out", RandomBytes(10'000, 5));
  EXPECT_EQ(Convert(folder / "in", folder / "out"), ConversionOutcome::Succeeded);
  // Only three bytes may remain, so the older 10,000 bytes must be cut off, not just overwritten
  // at the front. Here "abc" maps to "zyx".
  EXPECT_EQ(ReadBytes(folder / "out"), TextBytes("zyx"));
}

TEST_F(FileConversion, ConvertsInPlaceAndBackAgain) {
  const Bytes original = RandomBytes(100'000, 9);
  WriteBytes(folder / "file", original);
  // Source and destination are the same path. The result must be every byte mapped once, with none
  // left unmapped and none mapped twice.
  EXPECT_EQ(Convert(folder / "file", folder / "file"), ConversionOutcome::Succeeded);
  EXPECT_EQ(ReadBytes(folder / "file"), Mapped(original));
  EXPECT_EQ(Convert(folder / "file", folder / "file"), ConversionOutcome::Succeeded);
  EXPECT_EQ(ReadBytes(folder / "file"), original);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"file"});
}

TEST_F(FileConversion, LargeFileWrittenPieceByPieceKeepsEveryByte) {
  // Pieces go to disk and leave the cache as they are written: the bytes at and around
  // each piece's end, and a last piece that is not full, must all arrive.
  const Bytes original = RandomBytes(3 * (8 << 20) + 12'345, 13);
  WriteBytes(folder / "large", original);
  // The destination already exists and is far shorter, so it must grow to the full size.
  WriteBytes(folder / "converted", TextBytes("older and shorter"));
  EXPECT_EQ(Convert(folder / "large", folder / "converted"), ConversionOutcome::Succeeded);
  EXPECT_EQ(ReadBytes(folder / "converted"), Mapped(original));
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"converted", "large"}));
}

TEST_F(FileConversion, SourceThatCannotBeOpenedLeavesTheDestinationAlone) {
  std::filesystem::create_directory(folder / "a folder");
  const struct {
    const char* name;
    std::string source;
  } cases[] = {
      {"missing", Utf8(folder / "missing.txt")},
      {"a directory", Utf8(folder / "a folder")},
      {"empty path", ""},
  };
  const Bytes old = TextBytes("old content");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Rewritten before each case, so every case starts from the same destination content.
    WriteBytes(folder / "out", old);
    EXPECT_EQ(ConvertWholeFile(c.source, Utf8(folder / "out")).outcome, ConversionOutcome::SourceNotOpened);
    EXPECT_EQ(ReadBytes(folder / "out"), old);
  }
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a folder", "out"}));
}

TEST_F(FileConversion, DestinationThatCannotBeOpened) {
  WriteBytes(folder / "in", TextBytes("abc"));
  std::filesystem::create_directory(folder / "a folder");
  const struct {
    const char* name;
    std::string destination;
  } cases[] = {
      {"in a missing folder", Utf8(folder / "missing" / "out")},
      {"a directory", Utf8(folder / "a folder")},
      {"empty path", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ConvertWholeFile(Utf8(folder / "in"), c.destination).outcome,
              ConversionOutcome::DestinationNotOpened);
  }
  // A destination that cannot be opened must leave the source unchanged. It must also create
  // nothing in the folder and write nothing inside the directory named as the destination.
  EXPECT_EQ(ReadBytes(folder / "in"), TextBytes("abc"));
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a folder", "in"}));
  EXPECT_TRUE(std::filesystem::is_empty(folder / "a folder"));
}

TEST_F(FileConversion, KoreanFileNames) {
  // The names are given as UTF-8 bytes, so non-ASCII characters pass through Utf8 and
  // ConvertWholeFile.
  const std::string source = "\xEB\xB2\xA8\xEB\xAA\xA8\xEB\x9E\x80.txt";       // 벨모란.txt
  const std::string destination = "\xEB\xB3\x80\xED\x99\x98\xEB\x90\x9C.txt";  // 변환된.txt
  WriteBytes(folder / source, TextBytes("Velmoran"));
  EXPECT_EQ(Convert(folder / source, folder / destination), ConversionOutcome::Succeeded);
  EXPECT_EQ(ReadBytes(folder / destination), TextBytes("Evonlizm"));
}

}  // namespace
