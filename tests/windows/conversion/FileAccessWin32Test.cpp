// The Win32 file layer itself: a file's version, the check that a destination is still the
// file that was read before it is replaced, folders and handles that are not ours.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "FileAccess.h"
#include "FileErrorOutput.h"
#include "TestFiles.h"

namespace {

using namespace testfiles;
namespace fs = std::filesystem;

// The version of the file at path, as a conversion that reads it sees it.
std::optional<FileVersion> VersionAt(const fs::path& path) {
  SourceFile source;
  if (!source.Open(Utf8(path))) return std::nullopt;
  return source.Version();
}

// What another program might do to a file while it is being converted.
void AppendByte(const fs::path& path) {
  Bytes bytes = ReadBytes(path);
  bytes.push_back('!');
  WriteBytes(path, bytes);
}

void SetOtherWriteTime(const fs::path& path) {
  HANDLE file = CreateFileW(path.wstring().c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  FILETIME time{0x12345678u, 0x01c00000u};  // in 2000, long before the file was written
  EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
  CloseHandle(file);
}

// Leaves size, content, times and attributes as they were: only the change time moves
// (as a chmod and back does on POSIX). The wait lets the file system's clock, which moves
// in ticks of up to 10 ms, move past the time the file was written.
void ToggleReadOnly(const fs::path& path) {
  Sleep(30);
  ASSERT_TRUE(SetFileAttributesW(path.wstring().c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(SetFileAttributesW(path.wstring().c_str(), FILE_ATTRIBUTE_NORMAL));
}

void ReplaceByMove(const fs::path& path) {
  const fs::path other = path.parent_path() / "other";
  WriteBytes(other, TextBytes("Hello abc\n"));  // same size as the file it replaces
  ASSERT_TRUE(MoveFileExW(other.wstring().c_str(), path.wstring().c_str(), MOVEFILE_REPLACE_EXISTING));
}

void Remove(const fs::path& path) { ASSERT_TRUE(DeleteFileW(path.wstring().c_str())); }

struct Change {
  const char* name;
  void (*apply)(const fs::path&);
};
const Change kChanges[] = {
    {"a byte appended", AppendByte},
    {"another write time", SetOtherWriteTime},
    {"attributes changed and changed back", ToggleReadOnly},
    {"replaced by another file", ReplaceByMove},
    {"removed", Remove},
};

TEST(FileVersionWin32, SameFileThroughTwoOpensIsEqual) {
  TempFolder folder;
  WriteBytes(folder / "f", TextBytes("Hello abc\n"));
  const auto first = VersionAt(folder / "f");
  const auto second = VersionAt(folder / "f");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->size, 10);
  EXPECT_NE(first->identity, FileIdentity{});
  EXPECT_NE(first->modified, 0);
}

TEST(FileVersionWin32, IsWhatTheFileWasWhenOpened) {
  // A change while the file is read must show at the rename, so the version is taken
  // when the file is opened, not when it is asked for.
  TempFolder folder;
  WriteBytes(folder / "f", TextBytes("Hello abc\n"));
  SourceFile source;
  ASSERT_TRUE(source.Open(Utf8(folder / "f")));
  AppendByte(folder / "f");
  ASSERT_TRUE(source.Version().has_value());
  EXPECT_EQ(source.Version()->size, 10);
  EXPECT_NE(source.Version(), VersionAt(folder / "f"));
}

TEST(FileVersionWin32, DiffersAfterAnyChange) {
  for (const Change& change : kChanges) {
    SCOPED_TRACE(change.name);
    TempFolder folder;
    WriteBytes(folder / "f", TextBytes("Hello abc\n"));
    const auto before = VersionAt(folder / "f");
    ASSERT_TRUE(before.has_value());
    change.apply(folder / "f");
    EXPECT_NE(VersionAt(folder / "f"), before);
  }
}

TEST(FileVersionWin32, NothingForAPipe) {
  HANDLE read = nullptr, write = nullptr;
  ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 0));
  SourceFile source;
  source.Adopt(reinterpret_cast<std::intptr_t>(read));
  EXPECT_FALSE(source.Version().has_value());
  CloseHandle(write);
}

TEST(FileVersionWin32, AdoptKeepsTheVersionItIsGiven) {
  TempFolder folder;
  WriteBytes(folder / "f", TextBytes("abc"));
  HANDLE file = CreateFileW((folder / "f").wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  FileVersion given;
  given.size = 12345;
  SourceFile source;
  source.Adopt(reinterpret_cast<std::intptr_t>(file), -1, given);
  EXPECT_EQ(source.Version(), given);
  std::uint8_t buffer[8];
  EXPECT_EQ(source.Read(buffer, sizeof buffer), 3);
}

// Converts path onto itself as far as the rename: reads it, writes "converted" to a
// replacement that expects the file as read, lets change (if any) happen, then commits.
struct InPlaceRun {
  bool committed = false;
  bool changed = false;
  FileError error;
};
InPlaceRun ConvertOntoItself(const fs::path& path, const std::function<void(const fs::path&)>& change) {
  SourceFile source;
  std::uint8_t buffer[64];
  if (!source.Open(Utf8(path)) || source.Read(buffer, sizeof buffer) < 0 || !source.Version()) return {};
  DestinationFile destination;
  if (!destination.Open(Utf8(path))) return {false, false, destination.Error()};
  destination.ExpectUnchanged(*source.Version());
  const Bytes converted = TextBytes("converted");
  if (!destination.Write(converted.data(), static_cast<std::int64_t>(converted.size()))) return {};
  source.Close();
  if (change) change(path);
  InPlaceRun run;
  run.committed = destination.Commit();
  run.changed = destination.Changed();
  run.error = destination.Error();
  return run;
}

TEST(LostUpdateWin32, UnchangedDestinationIsReplaced) {
  TempFolder folder;
  WriteBytes(folder / "f", TextBytes("Hello abc\n"));
  const InPlaceRun run = ConvertOntoItself(folder / "f", nullptr);
  EXPECT_TRUE(run.committed) << run.error;
  EXPECT_FALSE(run.changed);
  EXPECT_EQ(ReadBytes(folder / "f"), TextBytes("converted"));
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"f"});
}

TEST(LostUpdateWin32, DestinationChangedAfterTheReadIsLeftAsItIs) {
  for (const Change& change : kChanges) {
    SCOPED_TRACE(change.name);
    TempFolder folder;
    WriteBytes(folder / "f", TextBytes("Hello abc\n"));
    std::optional<Bytes> left;  // what the other program left
    const auto changeAndNote = [&](const fs::path& path) {
      change.apply(path);
      if (fs::exists(path)) left = ReadBytes(path);
    };

    const InPlaceRun run = ConvertOntoItself(folder / "f", changeAndNote);

    EXPECT_FALSE(run.committed);
    EXPECT_TRUE(run.changed);
    EXPECT_EQ(run.error, FileError{FileReason::Changed}) << run.error;
    if (left) {
      EXPECT_EQ(ReadBytes(folder / "f"), *left);
      EXPECT_EQ(folder.Names(), std::vector<std::string>{"f"}) << "a temporary file was left";
    } else {
      EXPECT_EQ(folder.Names(), std::vector<std::string>{}) << "the removed file came back";
    }
  }
}

TEST(LostUpdateWin32, ANewFileIsNotChecked) {
  // Only a destination that was read has a version to keep; converting to a new name
  // expects nothing and creates it.
  TempFolder folder;
  DestinationFile destination;
  ASSERT_TRUE(destination.Open(Utf8(folder / "new")));
  const Bytes bytes = TextBytes("zyx");
  ASSERT_TRUE(destination.Write(bytes.data(), 3));
  EXPECT_TRUE(destination.Commit()) << destination.Error();
  EXPECT_FALSE(destination.Changed());
  EXPECT_EQ(ReadBytes(folder / "new"), bytes);
}

// The current folder for the life of the object, then the one before.
class CurrentFolder {
 public:
  explicit CurrentFolder(const fs::path& folder) : before_(fs::current_path()) { fs::current_path(folder); }
  ~CurrentFolder() { fs::current_path(before_); }

 private:
  fs::path before_;
};

TEST(DestinationFileWin32, TemporaryNameIsDotNameDotMarkWhateverFolderThePathNames) {
  // A name without a folder, or with only a drive, is in the current folder; its
  // temporary file is ".big.txt.velmoran-XXXXXX" there, never "..big.txt...".
  TempFolder folder;
  const CurrentFolder current(folder.Path());
  const std::string drive = Utf8(folder.Path()).substr(0, 2);
  for (const std::string& name : {std::string("big.txt"), drive + "big.txt", Utf8(folder / "big.txt")}) {
    SCOPED_TRACE(name);
    WriteBytes(folder / "big.txt", TextBytes("abc"));
    DestinationFile destination;
    ASSERT_TRUE(destination.Open(name)) << destination.Error();
    const std::vector<std::string> names = folder.Names();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].rfind(".big.txt.velmoran-", 0), 0u) << names[0];
    EXPECT_EQ(names[0].size(), std::string(".big.txt.velmoran-XXXXXX").size()) << names[0];
    const Bytes bytes = TextBytes("zyx");
    ASSERT_TRUE(destination.Write(bytes.data(), 3));
    EXPECT_TRUE(destination.Commit()) << destination.Error();
    EXPECT_EQ(ReadBytes(folder / "big.txt"), bytes);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"big.txt"});
  }
}

TEST(DestinationFileWin32, AHandleNotOursIsWrittenWhereItStands) {
  // As standard output appended to a log: the bytes follow what the handle has written,
  // and the handle stays open for its owner.
  TempFolder folder;
  HANDLE log = CreateFileW((folder / "log").wstring().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                           CREATE_NEW, 0, nullptr);
  ASSERT_NE(log, INVALID_HANDLE_VALUE);
  DWORD put = 0;
  ASSERT_TRUE(WriteFile(log, "earlier\n", 8, &put, nullptr));
  DestinationFile destination;
  ASSERT_TRUE(destination.OpenDescriptor(reinterpret_cast<std::intptr_t>(log)));
  const Bytes bytes = TextBytes("zyx\n");
  ASSERT_TRUE(destination.Write(bytes.data(), 4));
  EXPECT_TRUE(destination.Commit()) << destination.Error();
  EXPECT_TRUE(WriteFile(log, "later\n", 6, &put, nullptr)) << "the handle was closed";
  CloseHandle(log);
  EXPECT_EQ(ReadBytes(folder / "log"), TextBytes("earlier\nzyx\nlater\n"));
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"log"});
}

TEST(DestinationFileWin32, AClosedHandleIsRefused) {
  DestinationFile destination;
  EXPECT_FALSE(destination.OpenDescriptor(-1));
  EXPECT_EQ(destination.Error(), SystemError(ERROR_INVALID_HANDLE)) << destination.Error();
}

TEST(DestinationFileWin32, OpeningInsideAFolderHandleIsRefusedWithAReason) {
  TempFolder folder;
  FileError error;
  const SharedFolder open = OpenFolder(Utf8(folder.Path()), error);
  ASSERT_TRUE(open) << error;
  DestinationFile destination;
  EXPECT_FALSE(destination.OpenIn(open, "f"));
  EXPECT_EQ(destination.Error(), FileError{FileReason::FolderHandleUnsupported}) << destination.Error();
  EXPECT_EQ(folder.Names(), std::vector<std::string>{});
}

TEST(FolderHandleWin32, OnlyAFolderOpens) {
  TempFolder folder;
  WriteBytes(folder / "file", TextBytes("abc"));
  struct Case {
    const char* name;
    fs::path path;
    bool opens;
  };
  const Case cases[] = {
      {"a folder", folder.Path(), true},
      {"a file", folder / "file", false},
      {"nothing", folder / "missing", false},
      {"an empty path", fs::path(), false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    FileError error;
    const SharedFolder open = OpenFolder(Utf8(test.path), error);
    EXPECT_EQ(open != nullptr, test.opens);
    EXPECT_EQ(!error, test.opens) << error;
    if (open) {
      EXPECT_FALSE(open->EntriesFixed(error));
      EXPECT_FALSE(open->HasDefaultAcl(error));
      EXPECT_FALSE(error) << error;
    }
  }
}

TEST(FolderHandleWin32, TheLastHolderClosesIt) {
  TempFolder folder;
  FileError error;
  SharedFolder first = OpenFolder(Utf8(folder.Path()), error);
  ASSERT_TRUE(first) << error;
  HANDLE handle = reinterpret_cast<HANDLE>(first->Get());
  SharedFolder second = first;
  first.reset();
  EXPECT_NE(GetFileType(handle), static_cast<DWORD>(FILE_TYPE_UNKNOWN)) << "closed too early";
  second.reset();
  SetLastError(NO_ERROR);
  EXPECT_EQ(GetFileType(handle), static_cast<DWORD>(FILE_TYPE_UNKNOWN));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << "still open";
}

TEST(SourceFileWin32, AFileIsReadNoFurtherThanTheSizeItHadWhenOpened) {
  // What another program adds while a file is read is never read: a file that grows for
  // ever (a log, a device shown as a file) cannot make a conversion go on for ever.
  TempFolder folder;
  for (const bool adopted : {false, true}) {
    SCOPED_TRACE(adopted ? "adopted" : "opened");
    WriteBytes(folder / "growing.txt", TextBytes("0123456789"));
    SourceFile source;
    if (adopted) {
      HANDLE file = CreateFileW((folder / "growing.txt").wstring().c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(file, INVALID_HANDLE_VALUE);
      source.Adopt(reinterpret_cast<std::intptr_t>(file));
    } else {
      ASSERT_TRUE(source.Open(Utf8(folder / "growing.txt"))) << source.Error();
    }
    std::uint8_t buffer[64];
    ASSERT_EQ(source.Read(buffer, 4), 4);
    AppendByte(folder / "growing.txt");
    EXPECT_EQ(source.Read(buffer, sizeof buffer), 6);
    EXPECT_EQ(source.Read(buffer, sizeof buffer), 0);
  }
}

}  // namespace
