// Putting many destinations in place together: nothing changes before the batch is
// completed, everything after, and each destination's outcome is told once, in order.
#include <gtest/gtest.h>

#include <memory>

#include "DurableBatch.h"
#include "TestFiles.h"

namespace {

using namespace testfiles;

#if defined(_WIN32)
constexpr bool kTemporariesNamed = true;
#else
constexpr bool kTemporariesNamed = false;
#endif

class DurableBatchTest : public testing::Test {
 protected:
  // Writes content into a new destination for path and hands it to batch.
  void Add(DurableBatch& batch, const std::string& name, const std::string& content) {
    auto destination = std::make_unique<DestinationFile>();
    ASSERT_TRUE(destination->Open(Utf8(folder / name))) << destination->Error();
    const Bytes bytes = TextBytes(content);
    ASSERT_TRUE(destination->Write(bytes.data(), static_cast<std::int64_t>(bytes.size())));
    batch.Add(std::move(destination), static_cast<std::int64_t>(bytes.size()),
              [this, name](const std::string& reason) { done.push_back(name + ":" + reason); });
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

TEST_F(DurableBatchTest, AFullBatchCompletesItself) {
  if (kTemporariesNamed) GTEST_SKIP() << "temporary files have names here: each is put in place at once";
  DurableBatch batch(2);
  Add(batch, "a", "1");
  EXPECT_TRUE(done.empty());
  Add(batch, "b", "2");
  EXPECT_EQ(done, (std::vector<std::string>{"a:", "b:"}));
  Add(batch, "c", "3");
  EXPECT_EQ(Destinations(), (std::vector<std::string>{"a", "b"}));
  batch.Complete();
  EXPECT_EQ(done, (std::vector<std::string>{"a:", "b:", "c:"}));
  EXPECT_EQ(ReadBytes(folder / "c"), TextBytes("3"));
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a", "b", "c"}));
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

}  // namespace
