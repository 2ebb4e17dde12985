// velmoran-endecode --check and --to: telling plain from encoded files and converting
// only those in the other state. Portable: runs natively and under Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "EnDecode.h"
#include "RunProgram.h"
#include "TestFiles.h"

namespace {

using namespace testfiles;

const std::string kName = "velmoran-endecode";
const std::string kCannotTell = "cannot tell whether it is plain or encoded";

Bytes Converted(Bytes bytes) {
  for (auto& byte : bytes) byte = EnDecodeByte(byte);
  return bytes;
}

// Korean in code page 949 and English, both plain.
// "촌장: 어서 오게, 젊은 모험가여. ..." (two lines of a village elder's dialogue)
const Bytes kKorean = TextBytes(
    "\xC3\xCC\xC0\xE5\x3A\x20\xBE\xEE\xBC\xAD\x20\xBF\xC0\xB0\xD4\x2C\x20\xC0\xFE\xC0\xBA\x20\xB8\xF0\xC7"
    "\xE8\xB0\xA1\xBF\xA9\x2E\x20\xC0\xDA\xB3\xD7\xB0\xA1\x20\xBF\xC0\xB1\xE2\xB8\xA6\x20\xBF\xC0\xB7\xA1"
    "\x20\xB1\xE2\xB4\xD9\xB7\xC8\xB4\xD9\xB3\xD7\x2E\x0A\xBF\xE4\xC1\xF2\x20\xBA\xCF\xC2\xCA\x20\xBD\xA3"
    "\xBF\xA1\xBC\xAD\x20\xB4\xC1\xB4\xEB\xB5\xE9\xC0\xCC\x20\xB9\xE3\xB8\xB6\xB4\xD9\x20\xB3\xBB\xB7\xC1"
    "\xBF\xCD\x20\xB0\xA1\xC3\xE0\xC0\xBB\x20\xB9\xB0\xBE\xEE\x20\xB0\xA1\xB0\xED\x20\xC0\xD6\xC1\xF6\x2E"
    "\x0A");
const Bytes kEnglish = TextBytes(
    "Welcome, young traveller. Every night the wolves come down from the northern forest\n"
    "and carry off our sheep. Speak to the hunter at the edge of the woods first.\n");
const Bytes kNumbers = TextBytes("1001\t15\r\n1002\t240\r\n");  // nothing to convert
const Bytes kTooShort = TextBytes("ok\n");

class EndecodeState : public testing::Test {
 protected:
  std::string P(const std::string& name) const { return Utf8(folder / name); }
  // One file of each kind, under names that say what they hold.
  void WriteKinds() {
    WriteBytes(folder / "korean-plain", kKorean);
    WriteBytes(folder / "korean-encoded", Converted(kKorean));
    WriteBytes(folder / "english-plain", kEnglish);
    WriteBytes(folder / "english-encoded", Converted(kEnglish));
    WriteBytes(folder / "numbers", kNumbers);
  }
  TempFolder folder;
};

TEST_F(EndecodeState, CheckPrintsEachFilesStateAndConvertsNothing) {
  WriteKinds();
  WriteBytes(folder / "short", kTooShort);
  const ProgramRun run = RunEndecode({"--check", P("english-encoded"), P("english-plain"),
                                      P("korean-encoded"), P("korean-plain"), P("numbers"), P("short")});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(Lines(run.output), (std::vector<std::string>{
                                   P("english-encoded") + ": encoded",
                                   P("english-plain") + ": plain",
                                   P("korean-encoded") + ": encoded",
                                   P("korean-plain") + ": plain",
                                   P("numbers") + ": same",
                                   P("short") + ": unsure",
                               }));
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(ReadBytes(folder / "korean-encoded"), Converted(kKorean));
}

TEST_F(EndecodeState, CheckWalksFoldersWithRAndGoesOnPastFailures) {
  WriteKinds();
  const ProgramRun run = RunEndecode({"--check", "-r", P("missing"), Utf8(folder.Path())});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(Lines(run.output).size(), 5u) << run.output;
  ASSERT_EQ(Lines(run.errors).size(), 1u) << run.errors;
  EXPECT_EQ(Lines(run.errors)[0].rfind(kName + ": " + P("missing") + ": ", 0), 0u) << run.errors;

  const ProgramRun folderWithoutR = RunEndecode({"--check", Utf8(folder.Path())});
  EXPECT_EQ(folderWithoutR.exitCode, 1);
  EXPECT_EQ(folderWithoutR.output, "");
}

TEST_F(EndecodeState, CheckReadsStandardInput) {
  const ProgramRun run = RunEndecode({"--check", "-"}, std::string(kEnglish.begin(), kEnglish.end()));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "standard input: plain\n");
}

// In place, twice over: the first run brings every file to the asked state, the second
// finds nothing to do. Files already in that state are not written at all.
TEST_F(EndecodeState, ToInPlaceIsIdempotent) {
  for (const char* target : {"plain", "encoded"}) {
    SCOPED_TRACE(target);
    WriteKinds();
    const bool toPlain = std::string(target) == "plain";
    const Bytes korean = toPlain ? kKorean : Converted(kKorean);
    const Bytes english = toPlain ? kEnglish : Converted(kEnglish);
    const auto untouched =
        std::filesystem::last_write_time(folder / (toPlain ? "korean-plain" : "korean-encoded"));
    for (int round = 0; round < 2; ++round) {
      const ProgramRun run = RunEndecode({"--to", target, "-i", "-r", Utf8(folder.Path())});
      EXPECT_EQ(run.exitCode, 0) << run.errors;
      EXPECT_EQ(run.output, "");
      for (const char* name : {"korean-plain", "korean-encoded"}) EXPECT_EQ(ReadBytes(folder / name), korean);
      for (const char* name : {"english-plain", "english-encoded"})
        EXPECT_EQ(ReadBytes(folder / name), english);
      EXPECT_EQ(ReadBytes(folder / "numbers"), kNumbers);
    }
    EXPECT_EQ(std::filesystem::last_write_time(folder / (toPlain ? "korean-plain" : "korean-encoded")),
              untouched);
  }
}

// A file left as it is is told at once; a converted one once it is in place on disk:
// with its batch, here at the end of the run, or at once where its temporary file has a
// name (Windows) and is put in place by itself.
TEST_F(EndecodeState, VerboseSaysWhatWasDone) {
  WriteKinds();
  const ProgramRun run =
      RunEndecode({"-v", "--to", "plain", "-i", P("english-encoded"), P("english-plain"), P("numbers")});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  std::vector<std::string> expected = {
      P("english-plain") + " -> " + P("english-plain") + ": already plain, left as it is",
      P("numbers") + " -> " + P("numbers") + ": the same in both states, left as it is",
      P("english-encoded") + " -> " + P("english-encoded") + ": converted",
  };
#ifdef _WIN32
  std::rotate(expected.begin(), expected.end() - 1, expected.end());
#endif
  EXPECT_EQ(Lines(run.output), expected);
  const ProgramRun copy = RunEndecode({"-v", "--to", "plain", P("english-plain"), P("copy")});
  EXPECT_EQ(copy.output, P("english-plain") + " -> " + P("copy") + ": already plain, copied\n");
}

// SOURCE DEST and -o DIR: a file in the asked state is copied as it is, one in the other
// state converted.
TEST_F(EndecodeState, ToIntoDestinationsCopiesOrConverts) {
  WriteKinds();
  std::filesystem::create_directory(folder / "out");
  const ProgramRun intoFolder =
      RunEndecode({"--to", "encoded", "-o", P("out"), P("korean-plain"), P("korean-encoded"), P("numbers")});
  EXPECT_EQ(intoFolder.exitCode, 0) << intoFolder.errors;
  EXPECT_EQ(ReadBytes(folder / "out" / "korean-plain"), Converted(kKorean));
  EXPECT_EQ(ReadBytes(folder / "out" / "korean-encoded"), Converted(kKorean));
  EXPECT_EQ(ReadBytes(folder / "out" / "numbers"), kNumbers);

  for (const char* source : {"english-plain", "english-encoded"}) {
    const ProgramRun run = RunEndecode({"--to", "plain", P(source), P(std::string(source) + ".out")});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(ReadBytes(folder / (std::string(source) + ".out")), kEnglish) << source;
  }
}

TEST_F(EndecodeState, ToThroughStandardStreams) {
  const std::string english(kEnglish.begin(), kEnglish.end());
  const Bytes encoded = Converted(kEnglish);
  const std::string encodedText(encoded.begin(), encoded.end());
  EXPECT_EQ(RunEndecode({"--to", "plain", "-", "-"}, english).output, english);
  EXPECT_EQ(RunEndecode({"--to", "plain", "-", "-"}, encodedText).output, english);
  EXPECT_EQ(RunEndecode({"--to", "encoded", "-", "-"}, english).output, encodedText);
}

// A file whose state cannot be told is neither converted nor copied, in every form.
TEST_F(EndecodeState, UnsureFilesAreRefusedAndLeftAsTheyAre) {
  WriteBytes(folder / "short", kTooShort);
  std::filesystem::create_directory(folder / "out");
  const std::vector<std::vector<std::string>> commands = {
      {"--to", "plain", "-i", P("short")},
      {"--to", "encoded", P("short"), P("dest")},
      {"--to", "plain", "-o", P("out"), P("short")},
  };
  for (const auto& command : commands) {
    const ProgramRun run = RunEndecode(command);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors, kName + ": " + P("short") + ": " + kCannotTell + "\n");
  }
  EXPECT_EQ(ReadBytes(folder / "short"), kTooShort);
  EXPECT_FALSE(std::filesystem::exists(folder / "dest"));
  EXPECT_FALSE(std::filesystem::exists(folder / "out" / "short"));
  const ProgramRun piped = RunEndecode({"--to", "plain", "-", "-"}, "ok\n");
  EXPECT_EQ(piped.exitCode, 1);
  EXPECT_EQ(piped.output, "");
  EXPECT_EQ(piped.errors, kName + ": standard input: " + kCannotTell + "\n");
}

// The decision reads the first mebibyte; when nothing in it would change, what follows
// must not be taken as the same in both states unread.
TEST_F(EndecodeState, NothingToChangeUpFrontButTextLater) {
  Bytes data((3 << 20) + kEnglish.size(), '7');
  std::copy(kEnglish.begin(), kEnglish.end(), data.end() - static_cast<std::ptrdiff_t>(kEnglish.size()));
  WriteBytes(folder / "late", data);
  const ProgramRun check = RunEndecode({"--check", P("late")});
  EXPECT_EQ(check.output, P("late") + ": unsure\n");
  const ProgramRun convert = RunEndecode({"--to", "encoded", "-i", P("late")});
  EXPECT_EQ(convert.exitCode, 1);
  EXPECT_EQ(convert.errors, kName + ": " + P("late") + ": " + kCannotTell + "\n");
  EXPECT_EQ(ReadBytes(folder / "late"), data);
  const ProgramRun copy = RunEndecode({"--to", "encoded", P("late"), P("copy")});
  EXPECT_EQ(copy.exitCode, 1);
  EXPECT_FALSE(std::filesystem::exists(folder / "copy"));

  const Bytes numbers(3 << 20, '7');
  WriteBytes(folder / "numbers", numbers);
  EXPECT_EQ(RunEndecode({"--check", P("numbers")}).output, P("numbers") + ": same\n");
}

// A tree of many files is put in place in batches: --to decides each file, converts or
// leaves it, refuses the one it cannot tell, and tells each outcome; run again, it finds
// every file already right and writes nothing.
TEST_F(EndecodeState, ToInPlaceOnATreeMixingStates) {
  namespace fs = std::filesystem;
  fs::create_directories(folder / "tree" / "sub");
  const std::vector<std::pair<std::string, Bytes>> files = {
      {"tree/korean-encoded", Converted(kKorean)},
      {"tree/english-plain", kEnglish},
      {"tree/sub/english-encoded", Converted(kEnglish)},
      {"tree/sub/korean-plain", kKorean},
      {"tree/sub/short", kTooShort},
  };
  for (const auto& [name, bytes] : files) WriteBytes(folder / name, bytes);
  const auto times = [&] {
    std::vector<fs::file_time_type> result;
    for (const auto& file : files) result.push_back(fs::last_write_time(folder / file.first));
    return result;
  };
  // Names as the program writes them, with the system's separator.
  const auto named = [&](const std::string& name) { return Utf8((folder / name).make_preferred()); };
  const auto line = [&](const std::string& name, const std::string& done) {
    return named(name) + " -> " + named(name) + ": " + done;
  };
  const auto sorted = [](std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
  };

  std::vector<fs::file_time_type> before = times();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const ProgramRun run = RunEndecode({"-v", "--to", "plain", "-i", "-r", P("tree")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors, kName + ": " + named("tree/sub/short") + ": " + kCannotTell + "\n");
    const std::string encodedDone = round == 0 ? "converted" : "already plain, left as it is";
    EXPECT_EQ(sorted(Lines(run.output)), sorted({
                                             line("tree/korean-encoded", encodedDone),
                                             line("tree/english-plain", "already plain, left as it is"),
                                             line("tree/sub/english-encoded", encodedDone),
                                             line("tree/sub/korean-plain", "already plain, left as it is"),
                                         }));
    EXPECT_EQ(ReadBytes(folder / "tree/korean-encoded"), kKorean);
    EXPECT_EQ(ReadBytes(folder / "tree/english-plain"), kEnglish);
    EXPECT_EQ(ReadBytes(folder / "tree/sub/english-encoded"), kEnglish);
    EXPECT_EQ(ReadBytes(folder / "tree/sub/korean-plain"), kKorean);
    EXPECT_EQ(ReadBytes(folder / "tree/sub/short"), kTooShort);
    // The files already plain (all of them the second time) and the unsure one are not
    // written at all.
    const std::vector<fs::file_time_type> after = times();
    for (std::size_t i = 0; i < files.size(); ++i)
      if (round == 1 || files[i].first.find("-encoded") == std::string::npos) {
        EXPECT_EQ(after[i], before[i]) << files[i].first;
      }
    before = after;
  }
  // No temporary file is left behind.
  std::size_t count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder / "tree"))
    count += entry.is_regular_file();
  EXPECT_EQ(count, files.size());

  // Into a folder each file is copied or converted through the batch, and the unsure one
  // is refused before its output is made.
  fs::create_directory(folder / "out");
  const ProgramRun into = RunEndecode({"--to", "encoded", "-o", P("out"), "-r", P("tree")});
  EXPECT_EQ(into.exitCode, 1);
  EXPECT_EQ(into.errors, kName + ": " + named("tree/sub/short") + ": " + kCannotTell + "\n");
  EXPECT_EQ(ReadBytes(folder / "out/tree/korean-encoded"), Converted(kKorean));
  EXPECT_EQ(ReadBytes(folder / "out/tree/sub/english-encoded"), Converted(kEnglish));
  EXPECT_EQ(ReadBytes(folder / "out/tree/sub/korean-plain"), Converted(kKorean));
  EXPECT_FALSE(fs::exists(folder / "out/tree/sub/short"));
}

// A game folder holds programs, images, sounds and archives beside its texts: --check
// names them binary, and --to leaves them as they are in every form, with exit status 0.
TEST_F(EndecodeState, BinaryFilesAreLeftAsTheyAre) {
  namespace fs = std::filesystem;
  fs::create_directories(folder / "game");
  std::vector<std::string> names;
  for (const char* name : kBinarySamples) {
    fs::copy_file(BinarySample(name), folder / "game" / name);
    names.push_back(Utf8((folder / "game" / name).make_preferred()));
  }
  std::sort(names.begin(), names.end());
  WriteBytes(folder / "game" / "text", Converted(kKorean));
  const std::string text = Utf8((folder / "game" / "text").make_preferred());
  // The lines for the binary files, sorted, once the text's line is taken out.
  const auto binaryLines = [](std::vector<std::string> lines, const std::string& textLine) {
    EXPECT_EQ(std::erase(lines, textLine), 1u) << textLine;
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  const auto keptAsTheyAre = [&](const fs::path& where) {
    for (const char* name : kBinarySamples)
      EXPECT_EQ(ReadBytes(where / name), ReadBytes(BinarySample(name))) << name;
  };
  const auto linesFor = [&](const std::function<std::string(const std::string&)>& line) {
    std::vector<std::string> lines;
    for (const auto& name : names) lines.push_back(line(name));
    return lines;
  };

  const ProgramRun check = RunEndecode({"--check", "-r", P("game")});
  EXPECT_EQ(binaryLines(Lines(check.output), text + ": encoded"),
            linesFor([](const std::string& name) { return name + ": binary"; }));

  for (const char* target : {"plain", "encoded"}) {
    const ProgramRun run = RunEndecode({"-v", "--to", target, "-i", "-r", P("game")});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(
        binaryLines(Lines(run.output), text + " -> " + text + ": converted"),
        linesFor([](const std::string& name) { return name + " -> " + name + ": binary, left as it is"; }));
    keptAsTheyAre(folder / "game");
  }
  EXPECT_EQ(ReadBytes(folder / "game" / "text"), Converted(kKorean));

  fs::create_directory(folder / "out");
  const ProgramRun into = RunEndecode({"--to", "plain", "-o", P("out"), "-r", P("game")});
  EXPECT_EQ(into.exitCode, 0) << into.errors;
  keptAsTheyAre(folder / "out" / "game");
  EXPECT_EQ(ReadBytes(folder / "out" / "game" / "text"), kKorean);

  const Bytes sound = ReadBytes(BinarySample("sound.wav"));
  const ProgramRun copy =
      RunEndecode({"-v", "--to", "encoded", Utf8(BinarySample("sound.wav")), P("copy.wav")});
  EXPECT_EQ(copy.exitCode, 0) << copy.errors;
  EXPECT_NE(copy.output.find(": binary, copied"), std::string::npos) << copy.output;
  EXPECT_EQ(ReadBytes(folder / "copy.wav"), sound);
  const ProgramRun piped = RunEndecode({"--to", "plain", "-", "-"}, std::string(sound.begin(), sound.end()));
  EXPECT_EQ(piped.exitCode, 0) << piped.errors;
  EXPECT_TRUE(piped.output == std::string(sound.begin(), sound.end()));
}

TEST_F(EndecodeState, UsageErrors) {
  WriteKinds();
  const std::vector<std::vector<std::string>> commands = {
      {"--to", "sideways", "-i", P("numbers")},
      {"--check", "--to", "plain", P("numbers")},
      {"--check", "-i", P("numbers")},
      {"--check", "-o", P("out"), P("numbers")},
      {"--check"},
      {"--to"},
  };
  for (const auto& command : commands) {
    const ProgramRun run = RunEndecode(command);
    EXPECT_EQ(run.exitCode, 2) << command[0] << " " << command[1];
    EXPECT_EQ(run.output, "");
    EXPECT_NE(run.errors, "");
  }
  EXPECT_EQ(ReadBytes(folder / "numbers"), kNumbers);
}

}  // namespace
