// velmoran-endecode run as a user runs it: each form of the command, failures, the
// standard streams. Portable: the same tests run natively and under Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "EnDecode.h"
#include "RunProgram.h"
#include "TestFiles.h"

namespace {

using namespace testfiles;
namespace fs = std::filesystem;

// Every error line and usage message checked below starts with this name followed by ": ", so
// ExpectFailureLine and the usage test build their expected prefix from it.
const std::string kName = "velmoran-endecode";

// What the program should write for bytes: each byte's image.
Bytes Converted(Bytes bytes) {
  // The expected output is built from the converter's own byte function, one byte at a time, so no
  // test hard-codes the table; the copy taken by value leaves the caller's bytes as they were.
  for (auto& byte : bytes) byte = EnDecodeByte(byte);
  return bytes;
}

// Both helpers copy byte for byte with no encoding step, so raw program output, zero bytes
// included, compares directly with Bytes.
std::string AsString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Every byte value, line ends of both kinds and the old end-of-file mark among them.
Bytes AllByteValues() {
  // CR LF, a lone LF and byte 0x1A come before the 256 values, so a converter that treats any of
  // them as a line end or end mark would change the length or stop early.
  Bytes bytes = TextBytes("line\r\nline\n\x1A after the end mark\r\n");
  // The counter is an int so the loop can reach 256; a uint8_t counter would wrap to 0 and never
  // end.
  for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<std::uint8_t>(value));
  return bytes;
}

// The one line the program writes for a failing path, and that it has a reason.
void ExpectFailureLine(const std::string& line, const std::string& path) {
  // The expected shape is "velmoran-endecode: PATH: reason"; only the prefix is compared, so the
  // system's wording of the reason is not fixed by the test.
  const std::string prefix = kName + ": " + path + ": ";
  EXPECT_EQ(line.substr(0, prefix.size()), prefix) << line;
  // A line that is exactly the prefix would pass the check above, so at least one character of
  // reason must follow it.
  EXPECT_GT(line.size(), prefix.size()) << "no reason given: " << line;
}

// Each test gets its own TempFolder, made before the body and removed with all its contents
// afterwards, so the tests share no files.
class EndecodeCommand : public testing::Test {
 protected:
  // The name goes through FromUtf8 and back, so names like "src/deep/a.txt" and non-ASCII names
  // reach the program as UTF-8.
  std::string P(const std::string& name) const { return Utf8(folder / name); }
  TempFolder folder;
};

TEST_F(EndecodeCommand, ConvertsAKnownTextAndEveryByteValue) {
  // The expected text mirrors letters within their case (H to S, e to v), keeps punctuation,
  // spaces and CR LF, and exchanges the two high bytes 0xB0 and 0xBF.
  WriteBytes(folder / "known", TextBytes("Hello, World \xB0\xBF\r\n"));
  WriteBytes(folder / "all", AllByteValues());

  const ProgramRun known = RunEndecode({P("known"), P("known.out")});
  const ProgramRun all = RunEndecode({P("all"), P("all.out")});

  EXPECT_EQ(known.exitCode, 0);
  EXPECT_EQ(ReadBytes(folder / "known.out"), TextBytes("Svool, Dliow \xBF\xB0\r\n"));
  EXPECT_EQ(all.exitCode, 0);
  EXPECT_EQ(ReadBytes(folder / "all.out"), Converted(AllByteValues()));
  // Converting into a different destination must leave the source byte for byte as written.
  EXPECT_EQ(ReadBytes(folder / "all"), AllByteValues()) << "the source changed";
  for (const auto& run : {known, all}) {
    EXPECT_EQ(run.output, "") << "nothing is printed on success";
    EXPECT_EQ(run.errors, "");
  }
}

TEST_F(EndecodeCommand, SourceToDestinationCases) {
  struct Case {
    const char* what;
    bool destinationExists;
    bool sameFile;
    std::size_t size;
  };
  // The second case has a 5000-byte destination and 10 bytes of content, so an untruncated
  // destination would keep a tail. 3 << 20 is 3145728 bytes, more than one read, and for the
  // same-file case every chunk must be read before the file is replaced.
  const Case cases[] = {
      {"new destination", false, false, 1000},
      {"existing longer destination is replaced", true, false, 10},
      {"empty source", true, false, 0},
      {"source is destination", false, true, 3 << 20},  // several chunks
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh folder per case makes Names() count only this case's files: in and out, or just in
    // when the destination is the source.
    TempFolder here;
    // Seeds 11 and 12 give the content and the old destination different bytes, so leftover old
    // bytes would show.
    const Bytes content = RandomBytes(c.size, 11);
    WriteBytes(here / "in", content);
    if (c.destinationExists) WriteBytes(here / "out", RandomBytes(5000, 12));
    const std::string destination = Utf8(here / (c.sameFile ? "in" : "out"));

    const ProgramRun run = RunEndecode({Utf8(here / "in"), destination});

    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(ReadBytes(FromUtf8(destination)), Converted(content));
    if (!c.sameFile) {
      EXPECT_EQ(ReadBytes(here / "in"), content);
    }
    // A temporary file left beside the result would raise the count by one.
    EXPECT_EQ(here.Names().size(), c.sameFile ? 1u : 2u) << "a temporary file was left";
  }
}

TEST_F(EndecodeCommand, RoundTripsRestoreFilesByteForByte) {
  // (2 << 20) + 12345 is 2109497 bytes, which does not end on a MiB boundary, so the last chunk is
  // a partial one.
  const Bytes original = RandomBytes((2 << 20) + 12345, 21);
  WriteBytes(folder / "a", original);
  WriteBytes(folder / "b", original);

  // Twice in place, and there and back through a second file.
  EXPECT_EQ(RunEndecode({"-i", P("a")}).exitCode, 0);
  // This proves the first in-place run changed the file, so the second run restoring it shows the
  // mapping is its own inverse and not a no-op.
  EXPECT_NE(ReadBytes(folder / "a"), original);
  EXPECT_EQ(RunEndecode({"--in-place", P("a")}).exitCode, 0);
  EXPECT_EQ(RunEndecode({P("b"), P("b.enc")}).exitCode, 0);
  EXPECT_EQ(RunEndecode({P("b.enc"), P("b.dec")}).exitCode, 0);

  EXPECT_EQ(ReadBytes(folder / "a"), original);
  EXPECT_EQ(ReadBytes(folder / "b.dec"), original);
}

TEST_F(EndecodeCommand, InPlaceConvertsEachFileAndVerboseNamesThem) {
  WriteBytes(folder / "one", TextBytes("abc"));
  WriteBytes(folder / "two", TextBytes("XYZ"));

  // With -v each converted file gets a "SOURCE -> DESTINATION" line on standard output; in place
  // both sides are the same path.
  const ProgramRun run = RunEndecode({"-v", "-i", P("one"), P("two")});

  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ReadBytes(folder / "one"), TextBytes("zyx"));
  EXPECT_EQ(ReadBytes(folder / "two"), TextBytes("CBA"));
  EXPECT_EQ(Lines(run.output),
            (std::vector<std::string>{P("one") + " -> " + P("one"), P("two") + " -> " + P("two")}));
  EXPECT_EQ(run.errors, "");
}

TEST_F(EndecodeCommand, OutputFolderTakesEachSourceUnderItsOwnName) {
  fs::create_directories(folder / "src" / "deep");
  fs::create_directory(folder / "out");
  WriteBytes(folder / "src" / "deep" / "a.txt", TextBytes("abc"));
  WriteBytes(folder / "b.txt", TextBytes("Mm"));

  // Without -r only each source's file name is kept under -o: src/deep/a.txt lands at out/a.txt,
  // not out/src/deep/a.txt.
  const ProgramRun run = RunEndecode({"-o", P("out"), P("src/deep/a.txt"), P("b.txt")});

  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(ReadBytes(folder / "out" / "a.txt"), TextBytes("zyx"));
  EXPECT_EQ(ReadBytes(folder / "out" / "b.txt"), TextBytes("Nn"));
  EXPECT_EQ(ReadBytes(folder / "b.txt"), TextBytes("Mm"));
  EXPECT_EQ(run.output, "");
}

// A small tree: files at two depths, an empty folder.
void MakeTree(const fs::path& root) {
  // The empty folder holds no file, so a recursive walk must pass it without writing or failing
  // there.
  fs::create_directories(root / "sub" / "subsub");
  fs::create_directories(root / "empty");
  WriteBytes(root / "top.txt", TextBytes("top"));
  WriteBytes(root / "sub" / "mid.txt", TextBytes("mid"));
  WriteBytes(root / "sub" / "subsub" / "low.txt", TextBytes("low"));
}

TEST_F(EndecodeCommand, RecursiveInPlaceConvertsEveryFileInTheTree) {
  MakeTree(folder / "tree");

  // The expected "glk", "nrw" and "old" are the mirrored top, mid and low, one per depth of the
  // tree.
  const ProgramRun run = RunEndecode({"-r", "-i", P("tree")});

  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(ReadBytes(folder / "tree" / "top.txt"), TextBytes("glk"));
  EXPECT_EQ(ReadBytes(folder / "tree" / "sub" / "mid.txt"), TextBytes("nrw"));
  EXPECT_EQ(ReadBytes(folder / "tree" / "sub" / "subsub" / "low.txt"), TextBytes("old"));
}

TEST_F(EndecodeCommand, RecursiveIntoAFolderRebuildsTheTreeThere) {
  MakeTree(folder / "tree");
  fs::create_directory(folder / "out");

  // With -r the named folder keeps its own name under the output folder, so tree/top.txt lands at
  // out/tree/top.txt, unlike the flat -o case.
  const ProgramRun run = RunEndecode({"--recursive", "--output-dir", P("out"), P("tree")});

  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(ReadBytes(folder / "out" / "tree" / "top.txt"), TextBytes("glk"));
  EXPECT_EQ(ReadBytes(folder / "out" / "tree" / "sub" / "subsub" / "low.txt"), TextBytes("old"));
  EXPECT_EQ(ReadBytes(folder / "tree" / "top.txt"), TextBytes("top")) << "the source tree changed";
}

TEST_F(EndecodeCommand, BadPathsAreNamedAndTheGoodOnesStillConverted) {
  WriteBytes(folder / "good1", TextBytes("abc"));
  WriteBytes(folder / "good2", TextBytes("def"));
  fs::create_directory(folder / "folder");

  // A folder without -r, and a file that does not exist, between good files.
  const ProgramRun run = RunEndecode({"-i", P("good1"), P("missing"), P("folder"), P("good2")});

  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(ReadBytes(folder / "good1"), TextBytes("zyx"));
  EXPECT_EQ(ReadBytes(folder / "good2"), TextBytes("wvu"));
  const auto lines = Lines(run.errors);
  ASSERT_EQ(lines.size(), 2u) << run.errors;
  ExpectFailureLine(lines[0], P("missing"));
  ExpectFailureLine(lines[1], P("folder"));
  EXPECT_EQ(run.output, "");
  // Only the three names made above remain: no temporary file, and no file created for the missing
  // name.
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"folder", "good1", "good2"}));
}

TEST_F(EndecodeCommand, FailingConversionNamesTheFailingSideAndKeepsTheDestination) {
  WriteBytes(folder / "in", TextBytes("abc"));
  WriteBytes(folder / "out", TextBytes("old"));
  fs::create_directory(folder / "dir");
  struct Case {
    std::string source, destination, named;
  };
  // The cases cover a missing source, a folder as source, a folder as destination, a destination
  // in a missing folder, and an empty destination, which is named in its line as an empty path
  // ("velmoran-endecode: : reason").
  const Case cases[] = {
      {P("missing"), P("out"), P("missing")},
      {P("dir"), P("out"), P("dir")},
      {P("in"), P("dir"), P("dir")},
      {P("in"), P("no-such-folder/out"), P("no-such-folder/out")},
      {P("in"), "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source + " -> " + c.destination);
    const ProgramRun run = RunEndecode({c.source, c.destination});
    EXPECT_EQ(run.exitCode, 1);
    const auto lines = Lines(run.errors);
    ASSERT_EQ(lines.size(), 1u) << run.errors;
    ExpectFailureLine(lines[0], c.named);
    // The cases whose destination is out fail on the source side, and out still holds "old"
    // afterwards, so a failed conversion leaves an existing destination as it was.
    EXPECT_EQ(ReadBytes(folder / "out"), TextBytes("old"));
    EXPECT_EQ(ReadBytes(folder / "in"), TextBytes("abc"));
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"dir", "in", "out"}));
  }
}

TEST_F(EndecodeCommand, OutputFolderThatDoesNotExistFailsEachSource) {
  // One rule with and without -r: a mistyped folder is caught, never made.
  WriteBytes(folder / "a", TextBytes("abc"));
  MakeTree(folder / "b");
  // Both runs use the same folder, so the second run is only meaningful because the first did not
  // create nowhere, as the check below confirms.
  for (const bool recursive : {false, true}) {
    SCOPED_TRACE(recursive ? "-r" : "without -r");
    std::vector<std::string> arguments{"-o", P("nowhere"), P("a"), P("b")};
    if (recursive) arguments.insert(arguments.begin(), "-r");

    const ProgramRun run = RunEndecode(arguments);

    EXPECT_EQ(run.exitCode, 1);
    const auto lines = Lines(run.errors);
    ASSERT_EQ(lines.size(), 2u) << run.errors;
    // Each line names the destination the program formed, nowhere/a or nowhere/b with the system's
    // separator; b is named this way even without -r, when it is a folder.
    ExpectFailureLine(lines[0], Utf8(fs::path(folder / "nowhere" / "a").make_preferred()));
    ExpectFailureLine(lines[1], Utf8(fs::path(folder / "nowhere" / "b").make_preferred()));
    EXPECT_FALSE(fs::exists(folder / "nowhere"));
    EXPECT_EQ(ReadBytes(folder / "b" / "top.txt"), TextBytes("top"));
  }
}

TEST_F(EndecodeCommand, UsageErrorsExitWithTwoAndTouchNothing) {
  WriteBytes(folder / "a", TextBytes("abc"));
  // Each argument list is expected to be refused as a usage error: no paths, one path, three
  // paths, -i alone, -i with -o, -o without a source or without a folder, -r with a source and
  // destination, "-" with -i or -o, and unknown long and short options.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {P("a")},
      {P("a"), P("b"), P("c")},
      {"-i"},
      {"-i", "-o", P("out"), P("a")},
      {"-o", P("out")},
      {"-o"},
      {"-r", P("a"), P("b")},
      {"-i", "-"},
      {"-o", P("out"), "-"},
      {"--no-such-option", P("a"), P("b")},
      {"-x", P("a"), P("b")},
  };
  for (const auto& arguments : cases) {
    std::string shown;
    for (const auto& argument : arguments) shown += argument + " ";
    SCOPED_TRACE(shown);
    const ProgramRun run = RunEndecode(arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.output, "");
    // An rfind at position 0 returns 0 only when the errors begin with the program's prefix.
    EXPECT_EQ(run.errors.rfind(kName + ": ", 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find("Usage: velmoran-endecode"), std::string::npos) << run.errors;
    // Nothing is created for any case: no b, c or out appears beside a.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"a"});
    EXPECT_EQ(ReadBytes(folder / "a"), TextBytes("abc"));
  }
}

TEST_F(EndecodeCommand, HelpAndVersion) {
  const ProgramRun help = RunEndecode({"--help"});
  const ProgramRun version = RunEndecode({"--version"});

  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("Usage: velmoran-endecode"), std::string::npos);
  for (const char* option : {"--in-place", "--output-dir", "--recursive", "--verbose", "--version"})
    EXPECT_NE(help.output.find(option), std::string::npos) << option;
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(Lines(version.output), std::vector<std::string>{"velmoran-endecode 0.9.1.1"});
  EXPECT_EQ(help.errors + version.errors, "");
}

TEST_F(EndecodeCommand, StandardStreamsCarryRawBytes) {
  WriteBytes(folder / "in", AllByteValues());
  const std::string input = AsString(AllByteValues());
  const std::string expected = AsString(Converted(AllByteValues()));
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string input, output;
  };
  const Case cases[] = {
      {"stream to stream", {"-", "-"}, input, expected},
      {"empty stream", {"-", "-"}, "", ""},
      {"file to stream", {P("in"), "-"}, "", expected},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramRun run = RunEndecode(c.arguments, c.input);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // EXPECT_TRUE is used so a mismatch reports the output's size instead of printing both strings
    // of raw bytes.
    EXPECT_TRUE(run.output == c.output) << "the output differs; " << run.output.size() << " bytes";
    EXPECT_EQ(run.errors, "");
  }
}

TEST_F(EndecodeCommand, StreamIntoAFile) {
  // The old content is longer than the 10 bytes written, so a destination that was not truncated
  // would keep its tail.
  WriteBytes(folder / "out", TextBytes("old content, longer than the new"));

  const ProgramRun run = RunEndecode({"-", P("out")}, "Velmoran\r\n");

  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(ReadBytes(folder / "out"), TextBytes("Evonlizm\r\n"));
}

TEST_F(EndecodeCommand, LargeStreamThroughPipes) {
  // 40 << 20 is 41943040 bytes, far more than a pipe buffers, so input and output must flow while
  // the program runs.
  const Bytes input = RandomBytes(40 << 20, 31);

  const ProgramRun run = RunEndecode({"-", "-"}, AsString(input));

  EXPECT_EQ(run.exitCode, 0) << run.errors;
  // The size is asserted first, so a short output stops the test before the whole byte comparison
  // is made.
  ASSERT_EQ(run.output.size(), input.size());
  EXPECT_TRUE(AsBytes(run.output) == Converted(input)) << "the output differs";
}

TEST_F(EndecodeCommand, VerboseKeepsItsLinesOutOfConvertedOutput) {
  // Under -v with the output on standard output, the verbose line goes to the errors stream so the
  // converted bytes stay exactly "zyx".
  const ProgramRun run = RunEndecode({"-v", "-", "-"}, "abc");

  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "zyx");
  EXPECT_EQ(Lines(run.errors), std::vector<std::string>{"standard input -> standard output"});
}

TEST_F(EndecodeCommand, KoreanFileNames) {
  const std::string korean = "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4";  // 한국어
  const std::string source = P(korean + " 대사.txt");
  const std::string destination = P(korean + " 변환.txt");
  WriteBytes(FromUtf8(source), TextBytes("Velmoran"));

  // The runs depend on each other: the in-place run converts the original source, so it ends up
  // equal to the destination, and missing names a file that was never written.
  const ProgramRun convert = RunEndecode({source, destination});
  const ProgramRun inPlace = RunEndecode({"-v", "-i", source});
  const ProgramRun missing = RunEndecode({"-i", P(korean + " 없음.txt")});

  EXPECT_EQ(convert.exitCode, 0) << convert.errors;
  EXPECT_EQ(ReadBytes(FromUtf8(destination)), TextBytes("Evonlizm"));
  EXPECT_EQ(inPlace.exitCode, 0) << inPlace.errors;
  EXPECT_EQ(ReadBytes(FromUtf8(source)), TextBytes("Evonlizm"));
  EXPECT_EQ(Lines(inPlace.output), std::vector<std::string>{source + " -> " + source});
  EXPECT_EQ(missing.exitCode, 1);
  ASSERT_EQ(Lines(missing.errors).size(), 1u);
  ExpectFailureLine(Lines(missing.errors)[0], P(korean + " 없음.txt"));
}

TEST_F(EndecodeCommand, AFileNamedTwiceIsConvertedOnce) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string converted;  // where the converted file is to be found
    std::string repeated, earlier;
  };
  // The "." spelling is a different string for the same file, so only a check by file identity,
  // not by text, can notice the repeat.
  const std::string again = Utf8(folder.Path() / "." / "t");
  const Case cases[] = {
      {"in place", {"-i", P("t"), again}, P("t"), again, P("t")},
      {"into a folder", {"-o", P("out"), P("t"), again}, P("out/t"), again, P("t")},
  };
  fs::create_directory(folder / "out");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(folder / "t", TextBytes("abc"));

    const ProgramRun run = RunEndecode(c.arguments);

    // The file holds "zyx" and not "abc" because it was converted only once; in place, a second
    // conversion would have restored it, and the repeat is still reported with exit 1.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(ReadBytes(FromUtf8(c.converted)), TextBytes("zyx"));
    EXPECT_EQ(Lines(run.errors), std::vector<std::string>{kName + ": " + c.repeated + ": same file as " +
                                                          c.earlier + "; converted once"});
  }
}

TEST_F(EndecodeCommand, RecursiveRunsConvertEachFileOfOverlappingTreesOnce) {
  MakeTree(folder / "tree");

  // tree/sub lies inside tree, so mid.txt and low.txt are reached twice; each is converted once
  // and reported once, giving two error lines.
  const ProgramRun run = RunEndecode({"-r", "-i", P("tree"), P("tree/sub")});

  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(ReadBytes(folder / "tree" / "sub" / "mid.txt"), TextBytes("nrw"));
  EXPECT_EQ(ReadBytes(folder / "tree" / "sub" / "subsub" / "low.txt"), TextBytes("old"));
  EXPECT_EQ(Lines(run.errors).size(), 2u) << run.errors;
  for (const auto& line : Lines(run.errors))
    EXPECT_NE(line.find("; converted once"), std::string::npos) << line;
}

TEST_F(EndecodeCommand, EachOutputIsWrittenFromOneSourceOnly) {
  fs::create_directories(folder / "a");
  fs::create_directories(folder / "b");
  fs::create_directories(folder / "out");
  fs::create_directories(folder / "own");
  WriteBytes(folder / "a" / "x", TextBytes("abc"));
  WriteBytes(folder / "b" / "x", TextBytes("def"));
  WriteBytes(folder / "own" / "y", TextBytes("abc"));

  // In the first run both sources map to out/x: the first is converted and the second refused,
  // with a line naming both sources. In the second run own/y would be its own output, so it is
  // refused and keeps "abc".
  const ProgramRun sameName = RunEndecode({"-o", P("out"), P("a/x"), P("b/x")});
  const ProgramRun ownOutput = RunEndecode({"-o", P("own"), P("own/y")});

  EXPECT_EQ(sameName.exitCode, 1);
  EXPECT_EQ(ReadBytes(folder / "out" / "x"), TextBytes("zyx"));
  ASSERT_EQ(Lines(sameName.errors).size(), 1u) << sameName.errors;
  ExpectFailureLine(Lines(sameName.errors)[0], P("b/x"));
  EXPECT_NE(Lines(sameName.errors)[0].find(P("a/x")), std::string::npos) << "the earlier source is not named";
  EXPECT_EQ(ownOutput.exitCode, 1);
  EXPECT_EQ(ReadBytes(folder / "own" / "y"), TextBytes("abc"));
  ASSERT_EQ(Lines(ownOutput.errors).size(), 1u) << ownOutput.errors;
  ExpectFailureLine(Lines(ownOutput.errors)[0], P("own/y"));
}

TEST_F(EndecodeCommand, RecursiveOutputStaysInsideTheOutputFolder) {
  struct Case {
    const char* what;
    std::string output, tree;  // relative to the case's folder
    int exitCode;
    std::string convertedCopy;  // where the tree's top.txt is to be found converted, if anywhere
  };
  // "tree/.." is the case's folder itself, which holds out; the output inside the tree succeeds,
  // as the walk reaches zout last; the output that is the tree is refused.
  const Case cases[] = {
      {"the tree named as its parent's child '..'", "out", "tree/..", 1, ""},
      // Named to be walked last, once it holds the output.
      {"the output folder inside the tree", "tree/zout", "tree", 0, "tree/zout/tree/top.txt"},
      {"the output folder is the tree", "tree", "tree", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder here;
    MakeTree(here / "tree");
    // For the second and third cases this makes nothing new or only zout, since MakeTree has
    // already made tree.
    fs::create_directories(here / c.output);

    const ProgramRun run = RunEndecode({"-r", "-o", Utf8(here / c.output), Utf8(here / c.tree)});

    EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
    EXPECT_EQ(ReadBytes(here / "tree" / "top.txt"), TextBytes("top")) << "the tree was converted in place";
    EXPECT_EQ(ReadBytes(here / "tree" / "sub" / "mid.txt"), TextBytes("mid"));
    if (!c.convertedCopy.empty()) {
      EXPECT_EQ(ReadBytes(here / c.convertedCopy), TextBytes("glk"));
      // If the walk had taken the output folder as a source, converting it would have written a
      // further zout under zout/tree.
      EXPECT_FALSE(fs::exists(here / "tree" / "zout" / "tree" / "zout"))
          << "the output was walked as a source";
    }
    if (c.exitCode != 0) {
      EXPECT_EQ(Lines(run.errors).size(), 1u) << run.errors;
      // When the output is out and the run is refused, nothing was written there before the
      // refusal.
      EXPECT_TRUE(c.output != "out" || fs::is_empty(here / "out"));
    }
    // No temporary or stray file is left at the top of the case's folder.
    EXPECT_EQ(here.Names(), c.output == "out" ? (std::vector<std::string>{"out", "tree"})
                                              : std::vector<std::string>{"tree"});
  }
}

TEST_F(EndecodeCommand, RecursiveWalkNeverConvertsATemporaryFileAndRemovesLeftoversWhereItConverts) {
  // What a kill in the middle of a conversion may leave behind is not the user's file: it
  // is never converted, and a run that converts in the folder removes it (no running
  // converter holds it, and it was written long ago), saying so with -v. A run that
  // changes nothing there keeps it. A leftover is one beside its file.
  const std::string leftover = ".a.velmoran-Ab12Cd";
  // The tree is rebuilt for each case because the in-place case converts a and removes both
  // leftovers.
  const auto makeTree = [&] {
    fs::remove_all(folder / "tree");
    fs::create_directories(folder / "tree" / "sub");
    WriteBytes(folder / "tree" / "a", TextBytes("abc"));
    WriteBytes(folder / "tree" / leftover, TextBytes("abc"));
    WriteBytes(folder / "tree" / "sub" / "a", TextBytes("abc"));
    WriteBytes(folder / "tree" / "sub" / leftover, TextBytes("abc"));
    // The leftovers are dated an hour back, so they count as written long ago rather than held by
    // a converter that is still running.
    for (const auto& path : {folder / "tree" / leftover, folder / "tree" / "sub" / leftover})
      fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
  };
  fs::create_directories(folder / "out");
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    bool removed;
  };
  // Only the in-place case writes inside tree, so only it is expected to remove the leftovers; the
  // other two cases must keep them unchanged.
  const Case cases[] = {
      {"in place", {"-v", "-r", "-i", P("tree")}, true},
      {"--check", {"-r", "--check", P("tree")}, false},
      {"into a folder", {"-r", "-o", P("out"), P("tree")}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    makeTree();

    const ProgramRun run = RunEndecode(c.arguments);

    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(fs::exists(folder / "tree" / leftover), !c.removed);
    EXPECT_EQ(fs::exists(folder / "tree" / "sub" / leftover), !c.removed);
    if (!c.removed) {
      EXPECT_EQ(ReadBytes(folder / "tree" / leftover), TextBytes("abc"));
    }
    // In no case may a leftover be converted as a source into the output folder.
    EXPECT_FALSE(fs::exists(folder / "out" / "tree" / leftover)) << "a temporary file was taken as a source";
    // Names as the program writes them, with the system's separator.
    const auto named = [&](const std::string& name) { return Utf8((folder / name).make_preferred()); };
    const std::string removedLine = ": leftover of an interrupted conversion, removed";
    if (c.removed) {
      // A converted file is told with its batch, a removal at once.
      std::vector<std::string> lines = Lines(run.output);
      // A converted file is reported with its batch but a removal at once, so the order between
      // the two kinds of line is not fixed; sorting removes it from the comparison.
      std::sort(lines.begin(), lines.end());
      EXPECT_EQ(lines, (std::vector<std::string>{named("tree/" + leftover) + removedLine,
                                                 named("tree/a") + " -> " + named("tree/a"),
                                                 named("tree/sub/" + leftover) + removedLine,
                                                 named("tree/sub/a") + " -> " + named("tree/sub/a")}));
    }
  }
}

}  // namespace
