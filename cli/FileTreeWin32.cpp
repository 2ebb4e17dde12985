// Windows: the walk through FindFirstFileW, whose entries are taken as one name each.
// Links and junctions are passed over by their attributes; each file is opened without
// following a reparse point and checked to be a regular disk file before it is handed on.
#include <windows.h>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "FileTree.h"
#include "HandleWin32.h"
#include "Platform.h"
#include "TemporaryCleanup.h"
#include "TemporaryName.h"
#include "WindowsText.h"

namespace {

constexpr const char* kNotRegularReason = "not a regular file; skipped";

struct Entry {
  std::wstring name;
  DWORD attributes = 0;
  bool operator<(const Entry& other) const { return name < other.name; }
};

// The folder's entries but "." and ".."; false with the system's reason in error.
bool ListFolder(const std::wstring& folder, std::vector<Entry>& entries, std::string& error) {
  WIN32_FIND_DATAW data;
  HANDLE find =
      FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) {
    error = SystemText(GetLastError());
    return false;
  }
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") entries.push_back({name, data.dwFileAttributes});
  } while (FindNextFileW(find, &data));
  const DWORD last = GetLastError();
  FindClose(find);
  if (last == ERROR_NO_MORE_FILES) return true;
  error = SystemText(last);
  return false;
}

// A name as Windows compares names: case folded.
std::wstring Folded(std::wstring name) {
  CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
  return name;
}

// How many entries share each folded name. A Linux folder or a case-sensitive one may hold
// "a.txt" and "A.TXT"; a name then reaches either, and a rename may replace the other one.
std::map<std::wstring, int> FoldedNames(const std::vector<Entry>& entries) {
  std::map<std::wstring, int> counts;
  for (const auto& entry : entries) ++counts[Folded(entry.name)];
  return counts;
}

// A listing's entry is one name. One holding a separator or a drive's colon (a Linux or
// network file's name) would be taken as a path reaching elsewhere, so it is not used.
bool IsPlainName(const std::wstring& name) { return name.find_first_of(L"\\/:") == std::wstring::npos; }

// The folder's path with a separator at its end, ready for a name.
std::wstring WithSeparator(const std::string& folder) {
  std::wstring path = Wide(folder);
  if (!path.empty() && path.back() != L'\\' && path.back() != L'/' && path.back() != L':') path += L'\\';
  return path;
}

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  return !folder.empty() && folder.back() == L'\\' ? folder + name : folder + L"\\" + name;
}

// Whether the entry name of the folder whose final path is parent is reached by that
// path: a link that the system does not show as one (Wine shows a Linux link as a plain
// file or folder) resolves elsewhere, outside the tree or back into it. Nothing when the
// entry cannot be opened.
std::optional<bool> ResolvesToItsName(const std::wstring& parent, const std::wstring& path,
                                      const std::wstring& name) {
  const std::wstring final = FinalPathOf(path), expected = Join(parent, name);
  if (final.empty()) return std::nullopt;
  return CompareStringOrdinal(final.c_str(), -1, expected.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// An entry that cannot be opened is taken as it is, so that its use fails loudly.
bool IsReachedByItsName(const std::wstring& parent, const std::wstring& path, const std::wstring& name) {
  return ResolvesToItsName(parent, path, name).value_or(true);
}

// Why the open file is not a regular file reached by the name expected (its folder's final
// path joined with its name), or "" when it is one. "-" when it resolves elsewhere: a link
// that the system shows as a plain file, passed over as links are. With exact, the name
// must match in case too.
std::string WhyNotRegular(HANDLE file, const std::wstring& expected, bool exact) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag))
    return SystemText(GetLastError());
  if (GetFileType(file) != FILE_TYPE_DISK || tag.ReparseTag != 0 ||
      (tag.FileAttributes &
       (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT)))
    return kNotRegularReason;
  const std::wstring final = FinalPathOfHandle(file);
  if (final.empty()) return "cannot tell where it leads: " + SystemText(GetLastError());
  return CompareStringOrdinal(final.c_str(), -1, expected.c_str(), -1, exact ? FALSE : TRUE) == CSTR_EQUAL
             ? ""
             : "-";
}

// Whether the open file was last written kLeftoverAge ago or longer: a running converter
// writes its temporary file from start to end, so a younger one may be in use.
bool UnwrittenForLong(HANDLE file) {
  FILE_BASIC_INFO info{};
  if (!GetFileInformationByHandleEx(file, FileBasicInfo, &info, sizeof info)) return false;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const ULARGE_INTEGER current{{now.dwLowDateTime, now.dwHighDateTime}};
  constexpr std::int64_t kTicksPerSecond = 10000000;  // file times count 100 ns
  return info.LastWriteTime.QuadPart <=
         static_cast<std::int64_t>(current.QuadPart) - kLeftoverAge.count() * kTicksPerSecond;
}

// A temporary file of a killed run is removed: only a regular file that is that very entry
// (under Wine, a Linux link is opened as its target, so its name is checked exactly), opened
// without sharing, which fails while a running converter holds it, unwritten for
// kLeftoverAge, and removed through that handle, so nothing else can take its place meanwhile.
void RemoveLeftover(const std::wstring& parent, const std::wstring& path, const std::wstring& name,
                    DWORD attributes, const WalkRules& rules) {
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return;
  HANDLE file = CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  FILE_DISPOSITION_INFO dispose{TRUE};
  const bool removed = WhyNotRegular(file, Join(parent, name), true).empty() && UnwrittenForLong(file) &&
                       SetFileInformationByHandle(file, FileDispositionInfo, &dispose, sizeof dispose);
  CloseHandle(file);
  if (removed) rules.leftoverRemoved(Narrow(path));
}

// Whether a file that the temporary name could stand in for is among entries: only then is
// it the leftover of a conversion of that file.
bool FileBeside(const std::wstring& temporary, const std::vector<Entry>& entries) {
  const std::string name = Narrow(temporary);
  return std::any_of(entries.begin(), entries.end(), [&](const Entry& entry) {
    return entry.name != temporary && IsTemporaryNameOf(name, Narrow(entry.name));
  });
}

// A name of the temporary files' pattern is never converted. In a run that converts, it is
// removed as a leftover where its file is beside it (RemoveLeftover); one with no file
// beside it may be anybody's, and is named instead.
void PassTemporary(const std::wstring& parent, const std::wstring& path, const Entry& entry,
                   const std::vector<Entry>& entries, const WalkRules& rules,
                   const std::function<void(const Failure&)>& failed) {
  if (!rules.leftoverRemoved) return;
  if (!FileBeside(entry.name, entries))
    return failed({Narrow(path),
                   "named as a temporary file of this converter, but no file of its name is "
                   "beside it; left as it is"});
  RemoveLeftover(parent, path, entry.name, entry.attributes, rules);
}

// A file of the listing: opened for reading without following a reparse point, checked to be
// a regular disk file reached by its name, and handed over open, so that what is read is what
// was checked. A device, a pipe or a Linux special file is passed over with a line.
void FoundEntry(const std::wstring& parent, const std::wstring& path, const std::wstring& name,
                const std::string& relative, const std::function<void(FoundFile&)>& found,
                const std::function<void(const Failure&)>& failed) {
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return failed({Narrow(path), SystemText(GetLastError())});
  const std::string why = WhyNotRegular(handle, Join(parent, name), false);
  const auto version = why.empty() ? VersionOf(handle) : std::nullopt;
  if (!version) {
    const std::string reason = why.empty() ? SystemText(GetLastError()) : why;
    CloseHandle(handle);
    if (reason != "-") failed({Narrow(path), reason});
    return;
  }
  FoundFile file;
  file.path = Narrow(path);
  file.relative = relative;
  file.inFolder = true;
  file.identity = version->identity;
  file.opened = {FromHandle(handle), version->size, version};
  found(file);
  if (file.opened.handle != -1) CloseHandle(AsHandle(file.opened.handle));
}

// What a walk carries down: the folder's final path, and the identities of the folders it
// is in, so that no folder is walked inside itself.
struct WalkState {
  std::wstring final;
  std::vector<FileIdentity> ancestors;
};

void Walk(const std::string& folder, const std::string& relative, WalkState& state, const WalkRules& rules,
          const std::function<void(FoundFile&)>& found, const std::function<void(const Failure&)>& failed);

// A subfolder is walked unless it is the output folder, a link the system does not show as
// one, or a folder the walk is already in.
void WalkSubfolder(const std::wstring& path, const std::wstring& name, const std::string& relative,
                   WalkState& state, const WalkRules& rules, const std::function<void(FoundFile&)>& found,
                   const std::function<void(const Failure&)>& failed) {
  const auto identity = IdentityOf(Narrow(path));
  if (!identity) return failed({Narrow(path), SystemText(GetLastError())});  // as a folder it cannot list
  if ((rules.skipped && identity == rules.skipped) || !IsReachedByItsName(state.final, path, name) ||
      std::find(state.ancestors.begin(), state.ancestors.end(), *identity) != state.ancestors.end())
    return;
  WalkState inner{Join(state.final, name), state.ancestors};
  inner.ancestors.push_back(*identity);
  Walk(Narrow(path), relative, inner, rules, found, failed);
}

void Walk(const std::string& folder, const std::string& relative, WalkState& state, const WalkRules& rules,
          const std::function<void(FoundFile&)>& found, const std::function<void(const Failure&)>& failed) {
  const std::wstring base = WithSeparator(folder);
  std::vector<Entry> entries;
  std::string error;
  if (!ListFolder(base, entries, error)) return failed({folder, error});
  std::sort(entries.begin(), entries.end());
  const std::map<std::wstring, int> folded = FoldedNames(entries);
  for (const auto& entry : entries) {
    const std::wstring wide = base + entry.name;
    const std::string path = Narrow(wide), leaf = Narrow(entry.name);
    if (!IsPlainName(entry.name)) {
      failed({path, "the name holds \\, / or :, which Windows takes as a path; skipped"});
    } else if (folded.at(Folded(entry.name)) > 1) {
      failed(
          {path,
           "another name in the folder differs from it only in case, which Windows takes as one; skipped"});
    } else if (IsTemporaryName(leaf)) {
      PassTemporary(state.final, wide, entry, entries, rules, failed);
    } else if (const std::string reason = DeviceNameReason(leaf, false); !reason.empty()) {
      failed({path, reason});  // a device's name, or one that Windows would change
    } else if (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      continue;  // a symbolic link or junction
    } else if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
      WalkSubfolder(wide, entry.name, relative + "/" + leaf, state, rules, found, failed);
    } else {
      FoundEntry(state.final, wide, entry.name, relative + "/" + leaf, found, failed);
    }
  }
}

}  // namespace

void WalkFolder(const std::string& folder, const std::string& relative, const WalkRules& rules,
                const std::function<void(FoundFile&)>& found,
                const std::function<void(const Failure&)>& failed) {
  WalkState state{FinalPathOf(Wide(folder)), {}};
  // Wine cannot give the final path of a folder deeper than about 260 characters.
  if (state.final.empty())
    return failed({folder, "cannot tell where it leads: " + SystemText(GetLastError())});
  if (const auto identity = IdentityOf(folder)) state.ancestors.push_back(*identity);
  Walk(folder, relative, state, rules, found, failed);
}
