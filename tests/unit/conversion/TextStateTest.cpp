#include <gtest/gtest.h>
#include <iconv.h>

#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "EnDecode.h"
#include "TestFiles.h"
#include "TextState.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string ReadSample(const std::string& name) {
  std::ifstream in(std::string(TEXT_SAMPLES_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The samples are kept in UTF-8; the game's files are in code page 949.
Bytes ToCp949(const std::string& utf8) {
  iconv_t converter = iconv_open("CP949", "UTF-8");
  EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1));
  std::string in = utf8;
  Bytes out(in.size() * 2 + 16);
  char* inPointer = in.data();
  char* outPointer = reinterpret_cast<char*>(out.data());
  std::size_t inLeft = in.size();
  std::size_t outLeft = out.size();
  EXPECT_NE(iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft), static_cast<std::size_t>(-1));
  iconv_close(converter);
  out.resize(out.size() - outLeft);
  return out;
}

Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Converted(Bytes bytes) {
  EnDecodeBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  return bytes;
}

TextState Detect(const Bytes& bytes) { return DetectState(bytes.data(), bytes.size()); }

const char* const kSamples[] = {"ko-dialogue.txt", "ko-menu.txt",  "ko-items.txt",
                                "en-dialogue.txt", "en-items.txt", "mixed-markup.txt"};

TEST(TextState, NamesAreTheWordsPrinted) {
  EXPECT_STREQ(TextStateName(TextState::Plain), "plain");
  EXPECT_STREQ(TextStateName(TextState::Encoded), "encoded");
  EXPECT_STREQ(TextStateName(TextState::Same), "same");
  EXPECT_STREQ(TextStateName(TextState::Unsure), "unsure");
  EXPECT_STREQ(TextStateName(TextState::Binary), "binary");
}

TEST(TextState, WholeSamplesInBothStatesAndBothCodings) {
  for (const char* name : kSamples) {
    const std::string utf8 = ReadSample(name);
    for (const Bytes& plain : {ToCp949(utf8), AsBytes(utf8)}) {
      EXPECT_EQ(Detect(plain), TextState::Plain) << name;
      EXPECT_EQ(Detect(Converted(plain)), TextState::Encoded) << name;
    }
  }
}

// Every line of every sample on its own, and runs of lines: a short text may come out
// unsure (at most one in a hundred), never as the wrong state.
TEST(TextState, ShortPiecesAreNeverWrong) {
  int decided = 0;
  int pieces = 0;
  for (const char* name : kSamples) {
    std::istringstream lines(ReadSample(name));
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);) all.push_back(line + "\n");
    for (std::size_t first = 0; first < all.size(); ++first) {
      std::string piece;
      for (std::size_t last = first; last < all.size() && piece.size() < 1024; ++last) {
        piece += all[last];
        const Bytes plain = ToCp949(piece);
        const TextState asItIs = Detect(plain);
        const TextState converted = Detect(Converted(plain));
        EXPECT_NE(asItIs, TextState::Encoded) << name << ": " << piece;
        EXPECT_NE(converted, TextState::Plain) << name << ": " << piece;
        if (plain.size() >= 64) {
          pieces += 2;
          decided += (asItIs == TextState::Plain) + (converted == TextState::Encoded);
        }
      }
    }
  }
  EXPECT_GE(decided, pieces * 99 / 100) << decided << " of " << pieces;
}

TEST(TextState, NothingToChangeIsSame) {
  for (const std::string text : {"", "12345 67890\r\n", "!@#$%^&*()[]{} 0123\n\t"}) {
    EXPECT_EQ(Detect(AsBytes(text)), TextState::Same) << text;
  }
  // Hangul syllables whose bytes all lie outside the mirrored range.
  EXPECT_EQ(Detect(ToCp949("이 의 자 제 차 카 파 하 1 2 3")), TextState::Same);
}

TEST(TextState, LittleOrNoEvidenceIsUnsure) {
  const std::string cases[] = {"a", "ok", "x=1", "HP", "A1 B2 C3"};
  for (const std::string& text : cases) EXPECT_EQ(Detect(AsBytes(text)), TextState::Unsure) << text;
}

// Bytes with no language in them must not look like either state, however long: letters
// are unsure, and random bytes are not text at all.
TEST(TextState, RandomLettersAndBytesAreUnsure) {
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    Bytes letters(200000);
    for (auto& byte : letters) byte = static_cast<std::uint8_t>("abcdefghijklmnopqrstuvwxyz "[random() % 27]);
    EXPECT_EQ(Detect(letters), TextState::Unsure) << round;
    Bytes bytes(200000);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    EXPECT_EQ(Detect(bytes), TextState::Binary) << round;
  }
}

// The decision looks at the first mebibyte only: what follows cannot change it.
TEST(TextState, ReadsAtMostTheFirstMebibyte) {
  const Bytes plain = ToCp949(ReadSample("ko-dialogue.txt"));
  Bytes data;
  while (data.size() < kStateDetectionLimit) data.insert(data.end(), plain.begin(), plain.end());
  data.resize(kStateDetectionLimit);
  const Bytes tail = Converted(data);
  Bytes both = data;
  both.insert(both.end(), tail.begin(), tail.end());
  both.insert(both.end(), tail.begin(), tail.end());
  EXPECT_EQ(Detect(both), TextState::Plain);
  EXPECT_EQ(Detect(Converted(both)), TextState::Encoded);
  const Bytes numbers(kStateDetectionLimit, '7');
  Bytes late = numbers;
  late.insert(late.end(), plain.begin(), plain.end());
  EXPECT_EQ(Detect(late), TextState::Same);
  EXPECT_TRUE(ConversionChangesAnything(late.data(), late.size()));
  EXPECT_FALSE(ConversionChangesAnything(numbers.data(), numbers.size()));
}

// A code page 949 text cut in the middle of a character, and UTF-8 cut in the middle of
// a sequence, are still decided.
TEST(TextState, CutCharacterAtTheEnd) {
  std::string utf8 = ReadSample("ko-dialogue.txt");
  utf8.pop_back();  // the last line's end: the text now ends in a syllable
  const Bytes cp949 = ToCp949(utf8);
  for (const Bytes& cut : {Bytes(cp949.begin(), cp949.end() - 1), Bytes(utf8.begin(), utf8.end() - 2)}) {
    ASSERT_GE(cut.back(), 0x80);
    EXPECT_EQ(Detect(cut), TextState::Plain);
    EXPECT_EQ(Detect(Converted(cut)), TextState::Encoded);
  }
}

Bytes ReadStart(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  Bytes bytes(kStateDetectionLimit);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

TEST(TextState, RealBinaryFilesAreBinaryAsTheyAreAndConverted) {
  std::vector<std::filesystem::path> paths(std::begin(testfiles::kMachineBinaries),
                                           std::end(testfiles::kMachineBinaries));
  for (const char* name : testfiles::kBinarySamples) paths.push_back(testfiles::BinarySample(name));
  for (const auto& path : paths) {
    const Bytes start = ReadStart(path);
    ASSERT_FALSE(start.empty()) << path;
    EXPECT_EQ(Detect(start), TextState::Binary) << path;
    EXPECT_EQ(Detect(Converted(start)), TextState::Binary) << path;
  }
}

// What text files hold besides words: a byte-order mark, CRLF line breaks, tabs, form
// feeds, the DOS end-of-file mark, and a trace of other control bytes (gettext's
// context separator, an escape).
TEST(TextState, TextWithLayoutAndControlBytesStaysText) {
  const auto layout = [](const std::string& text, const std::string& bom) {
    std::string result = bom;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n')
        result += i % 3 == 0 ? "\r\n\f" : "\r\n\t";
      else if (i % 50 == 25 && text[i] == ' ')
        result += i % 100 < 50 ? "\x04" : "\x1B";
      else
        result += text[i];
    }
    return result + "\x1A";
  };
  for (const char* name : kSamples) {
    SCOPED_TRACE(name);
    const std::string utf8 = ReadSample(name);
    for (const Bytes& text : {ToCp949(layout(utf8, "")), AsBytes(layout(utf8, "\xEF\xBB\xBF"))}) {
      EXPECT_EQ(Detect(text), TextState::Plain);
      EXPECT_EQ(Detect(Converted(text)), TextState::Encoded);
    }
  }
}

// Each sign of data that is not text, alone in otherwise plain text; and text that only
// starts like a signature.
TEST(TextState, WhatMakesDataBinary) {
  const std::string text = ReadSample("en-dialogue.txt");
  std::string controls = text;
  for (std::size_t i = 0; i < controls.size(); i += 16) controls[i] = '\x02';
  std::string utf16 = "\xFF\xFE";
  for (const char16_t unit : u"촌장: 어서 오게")
    utf16 += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
  const std::pair<std::string, TextState> cases[] = {
      {text + '\0', TextState::Binary},
      {std::string(1, '\0'), TextState::Binary},
      {controls, TextState::Binary},
      {"\x89PNG\r\n\x1A\n", TextState::Binary},
      {"RIFF\x24\x08\x01\x01WAVEfmt ", TextState::Binary},
      {"BZh91AY&SY", TextState::Binary},
      {"!<arch>\n", TextState::Binary},
      {"%PDF-1.4\n" + text, TextState::Binary},
      {utf16, TextState::Binary},
      {"PK fire\n" + text, TextState::Plain},
      {"RIFF raid\n" + text, TextState::Plain},
      {"BZh! " + text, TextState::Plain},
      {"GIF images\n" + text, TextState::Plain},
      {"", TextState::Same},
  };
  for (const auto& [data, state] : cases) EXPECT_EQ(Detect(AsBytes(data)), state) << data.substr(0, 20);
}

}  // namespace
