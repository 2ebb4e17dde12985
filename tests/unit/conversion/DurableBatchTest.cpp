// Putting many destinations in place together: nothing changes before the batch is
// completed, everything after, and each destination's outcome is told once, in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>

#include "DurableBatch.h"
#include "FileErrorOutput.h"
#include "TestFiles.h"

namespace {

using namespace testfiles;

#if defined(_WIN32)
constexpr bool kTemporariesNamed = true;
#else
constexpr bool kTemporariesNamed = false;
#endif

// An outcome's error as the tests below write it: "" for none; the system's error number,
// after "in place, unflushed " where the rename stands but its flush failed.
std::string Told(const FileError& error) {
  if (!error) return "";
  if (error.reason == FileReason::FlushFailedInPlace)
    return "in place, unflushed " + std::to_string(error.code);
  if (error.reason == FileReason::System) return std::to_string(error.code);
  return "reason " + std::to_string(static_cast<int>(error.reason));
}

class DurableBatchTest : public testing::Test {
 protected:
  // Writes content into a new destination for path and hands it to batch.
  void Add(DurableBatch& batch, const std::string& name, const std::string& content) {
    auto destination = std::make_unique<DestinationFile>();
    ASSERT_TRUE(destination->Open(Utf8(folder / name))) << destination->Error();
    const Bytes bytes = TextBytes(content);
    ASSERT_TRUE(destination->Write(bytes.data(), static_cast<std::int64_t>(bytes.size())));
    batch.Add(std::move(destination), static_cast<std::int64_t>(bytes.size()),
              [this, name](const DurableBatch::Outcome& outcome) {
                done.push_back(name + ":" + Told(outcome.error));
                if (outcome.inPlace) inPlace.push_back(name);
              });
  }

  // The folder's names without pending temporary files, which have names where the
  // system has no unnamed files (Windows): the destinations as a user sees them.
  std::vector<std::string> Destinations() const {
    std::vector<std::string> names = folder.Names();
    std::erase_if(names, [](const std::string& name) { return name.rfind(".", 0) == 0; });
    return names;
  }

  TempFolder folder;
  std::vector<std::string> done;
  std::vector<std::string> inPlace;  // the names whose outcome said they are in place
};

// Flushes as the system does, except that the flushes numbered in failing (from 1) fail.
class FailingSync : public FileSystemSync {
 public:
  explicit FailingSync(std::vector<int> failing) : failing_(std::move(failing)) {}
  std::function<FileError()> Flush() override {
    auto real = FileSystemSync::Flush();
    const bool fails = std::find(failing_.begin(), failing_.end(), ++count_) != failing_.end();
    return [real, fails] { return fails ? SystemError(EIO) : real(); };
  }

 private:
  std::vector<int> failing_;
  int count_ = 0;
};

TEST_F(DurableBatchTest, NothingChangesBeforeCompleteAndEverythingAfter) {
  if (kTemporariesNamed) GTEST_SKIP() << "temporary files have names here: each is put in place at once";
  WriteBytes(folder / "old1", TextBytes("old one"));
  WriteBytes(folder / "old2", TextBytes("old two"));
  DurableBatch batch(10);
  Add(batch, "old1", "new one, longer");
  Add(batch, "fresh", "a new file");
  Add(batch, "old2", "");

  EXPECT_TRUE(done.empty());
  EXPECT_EQ(ReadBytes(folder / "old1"), TextBytes("old one"));
  EXPECT_EQ(ReadBytes(folder / "old2"), TextBytes("old two"));
  EXPECT_EQ(Destinations(), (std::vector<std::string>{"old1", "old2"})) << "a file appeared early";

  batch.Complete();
  EXPECT_EQ(done, (std::vector<std::string>{"old1:", "fresh:", "old2:"}));
  EXPECT_EQ(ReadBytes(folder / "old1"), TextBytes("new one, longer"));
  EXPECT_EQ(ReadBytes(folder / "fresh"), TextBytes("a new file"));
  EXPECT_EQ(ReadBytes(folder / "old2"), Bytes{});
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"fresh", "old1", "old2"}));

  batch.Complete();  // an empty batch does nothing
  EXPECT_EQ(done.size(), 3u);
}

TEST_F(DurableBatchTest, FullBatchesGoInPlaceOneFlushLaterAndAreToldOnlyOnceTheirNamesAreOnDisk) {
  if (kTemporariesNamed) GTEST_SKIP() << "temporary files have names here: each is put in place at once";
  WriteBytes(folder / "a", TextBytes("old a"));
  DurableBatch batch(2);
  Add(batch, "a", "1");
  Add(batch, "b", "2");  // full: its flush starts
  EXPECT_TRUE(done.empty());
  EXPECT_EQ(ReadBytes(folder / "a"), TextBytes("old a")) << "renamed before its data was flushed";
  EXPECT_EQ(Destinations(), (std::vector<std::string>{"a"}));
  Add(batch, "c", "3");
  Add(batch, "d", "4");  // full: a and b go in place; the next flush carries their names
  EXPECT_EQ(ReadBytes(folder / "a"), TextBytes("1"));
  EXPECT_EQ(ReadBytes(folder / "b"), TextBytes("2"));
  EXPECT_TRUE(done.empty()) << "told before the renames were flushed";
  EXPECT_EQ(Destinations(), (std::vector<std::string>{"a", "b"}));
  Add(batch, "e", "5");
  batch.Complete();
  EXPECT_EQ(done, (std::vector<std::string>{"a:", "b:", "c:", "d:", "e:"}));
  for (const auto& [name, content] : {std::pair{"c", "3"}, {"d", "4"}, {"e", "5"}})
    EXPECT_EQ(ReadBytes(folder / name), TextBytes(content)) << name;
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

TEST_F(DurableBatchTest, ManyBatchesEachLandWholeAndInOrder) {
  if (kTemporariesNamed) GTEST_SKIP() << "temporary files have names here: each is put in place at once";
  std::vector<std::string> expected;
  {
    DurableBatch batch(3);
    for (int i = 0; i < 20; ++i) {
      const std::string name = "f" + std::to_string(100 + i);
      Add(batch, name, "content " + name);
      expected.push_back(name + ":");
    }
    batch.Complete();
  }
  EXPECT_EQ(done, expected);
  for (int i = 0; i < 20; ++i) {
    const std::string name = "f" + std::to_string(100 + i);
    EXPECT_EQ(ReadBytes(folder / name), TextBytes("content " + name));
  }
  EXPECT_EQ(folder.Names().size(), 20u) << "a temporary file was left";
}

TEST_F(DurableBatchTest, ABatchGivenUpLeavesEveryDestinationAsItWas) {
  if (kTemporariesNamed) GTEST_SKIP() << "temporary files have names here: each is put in place at once";
  WriteBytes(folder / "old", TextBytes("old"));
  {
    DurableBatch batch(10);
    Add(batch, "old", "new");
    Add(batch, "fresh", "new");
  }
  EXPECT_TRUE(done.empty());
  EXPECT_EQ(ReadBytes(folder / "old"), TextBytes("old"));
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"old"}) << "a temporary file was left";
}

TEST_F(DurableBatchTest, FileWithANamedTemporaryIsPutInPlaceAtOnce) {
  // A kill would leave a named temporary file behind, so none waits in a batch.
  if (!kTemporariesNamed) GTEST_SKIP() << "temporary files have no names here";
  WriteBytes(folder / "old", TextBytes("old"));
  DurableBatch batch(10);
  Add(batch, "old", "new");
  EXPECT_EQ(done, std::vector<std::string>{"old:"});
  EXPECT_EQ(ReadBytes(folder / "old"), TextBytes("new"));
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"old"});
}

TEST_F(DurableBatchTest, AFailedFlushOfDataKeepsItsBatchOutAndOneOfNamesSaysTheFilesAreInPlace) {
  if (kTemporariesNamed) GTEST_SKIP() << "temporary files have names here: each is put in place at once";
  for (const std::string name : {"a", "b", "c", "d"}) WriteBytes(folder / name, TextBytes("old " + name));
  // Flush 1 carries a and b's data; flush 2 c and d's data with a and b's renames.
  DurableBatch batch(2, std::make_unique<FailingSync>(std::vector<int>{2}));
  Add(batch, "a", "new a");
  Add(batch, "b", "new b");
  Add(batch, "c", "new c");
  Add(batch, "d", "new d");
  batch.Complete();

  const std::string unflushed = "in place, unflushed " + std::to_string(EIO), failed = std::to_string(EIO);
  EXPECT_EQ(done,
            (std::vector<std::string>{"a:" + unflushed, "b:" + unflushed, "c:" + failed, "d:" + failed}));
  EXPECT_EQ(inPlace, (std::vector<std::string>{"a", "b"})) << "renamed files were told as unchanged";
  EXPECT_EQ(ReadBytes(folder / "a"), TextBytes("new a"));
  EXPECT_EQ(ReadBytes(folder / "c"), TextBytes("old c")) << "renamed though its data may not be on disk";
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(DurableBatchTest, AFailedRenameFailsThatFileOnlyAndLeavesNothingBehind) {
  if (kTemporariesNamed) GTEST_SKIP() << "temporary files have names here: each is put in place at once";
  namespace fs = std::filesystem;
  fs::create_directory(folder / "gone");
  fs::create_directory(folder / "kept");
  DurableBatch batch(10);
  Add(batch, "gone/x", "new x");
  Add(batch, "kept/y", "new y");
  fs::remove(folder / "gone");  // empty: the new file there has no name yet
  batch.Complete();

  ASSERT_EQ(done.size(), 2u);
  EXPECT_NE(done[0], "gone/x:") << "a file whose folder is gone was told as in place";
  EXPECT_EQ(done[1], "kept/y:");
  EXPECT_EQ(inPlace, std::vector<std::string>{"kept/y"});
  EXPECT_EQ(ReadBytes(folder / "kept/y"), TextBytes("new y"));
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"kept"});
}

TEST_F(DurableBatchTest, DestroyedWhileFlushingWaitsForTheFlushAndDiscardsTheRest) {
  if (kTemporariesNamed) GTEST_SKIP() << "temporary files have names here: each is put in place at once";
  WriteBytes(folder / "old", TextBytes("old"));
  {
    DurableBatch batch(1);
    Add(batch, "old", "new");  // full: its flush runs on the helper thread
  }
  EXPECT_TRUE(done.empty());
  EXPECT_EQ(ReadBytes(folder / "old"), TextBytes("old"));
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"old"});
}

#if !defined(_WIN32)
namespace fs = std::filesystem;

// The number of descriptors the process has open.
std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

std::vector<std::string> NamesIn(const fs::path& path) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(DurableBatchTest, DestinationsTakingTurnsBetweenFoldersEachLandInTheirOwnAndLeaveNothingOpen) {
  // Destinations in one folder share its descriptor; turns between two folders must
  // neither mix them up nor leave a folder open once the batch is done.
  fs::create_directory(folder / "a");
  fs::create_directory(folder / "b");
  WriteBytes(folder / "b" / "2", TextBytes("old"));
  const std::size_t before = OpenDescriptors();
  {
    DurableBatch batch(10);
    for (const std::string name : {"a/1", "a/2", "b/1", "a/3", "b/2", "b/3"}) Add(batch, name, "in " + name);
    batch.Complete();
  }
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(done.size(), 6u);
  for (const std::string name : {"a/1", "a/2", "b/1", "a/3", "b/2", "b/3"})
    EXPECT_EQ(ReadBytes(folder / name), TextBytes("in " + name)) << name;
  EXPECT_EQ(NamesIn(folder / "a"), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(NamesIn(folder / "b"), (std::vector<std::string>{"1", "2", "3"}));
}
#endif

}  // namespace
