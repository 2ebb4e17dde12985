// Windows: the walk through FindFirstFileW, whose entries are taken as one name each.
// Links and junctions are passed over by their attributes.
#include <windows.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "FileTree.h"
#include "TemporaryName.h"
#include "WindowsText.h"

namespace {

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
    error = SystemReason(GetLastError());
    return false;
  }
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") entries.push_back({name, data.dwFileAttributes});
  } while (FindNextFileW(find, &data));
  const DWORD last = GetLastError();
  FindClose(find);
  if (last == ERROR_NO_MORE_FILES) return true;
  error = SystemReason(last);
  return false;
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

// The path the system finally reaches a file or folder by, links resolved, without the "\\?\"
// prefix; "" when it cannot be had.
std::wstring FinalPath(const std::wstring& path) {
  HANDLE handle =
      CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  std::wstring final(32768, L'\0');
  const DWORD length = GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()), 0);
  CloseHandle(handle);
  if (length == 0 || length >= final.size()) return {};
  final.resize(length);
  if (final.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\" + final.substr(7);
  if (final.rfind(L"\\\\?\\", 0) == 0) return final.substr(4);
  return final;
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
  const std::wstring final = FinalPath(path), expected = Join(parent, name);
  if (final.empty()) return std::nullopt;
  return CompareStringOrdinal(final.c_str(), -1, expected.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// An entry that cannot be opened is taken as it is, so that its use fails loudly.
bool IsReachedByItsName(const std::wstring& parent, const std::wstring& path, const std::wstring& name) {
  return ResolvesToItsName(parent, path, name).value_or(true);
}

// A temporary file of a killed run is removed; one that a running converter holds is open
// without delete sharing, so the system refuses to remove it. Only the file itself: under
// Wine, DeleteFileW on a Linux link deletes the link's target.
void RemoveLeftover(const std::wstring& parent, const std::wstring& path, const std::wstring& name,
                    DWORD attributes, const WalkRules& rules) {
  if (!rules.leftoverRemoved || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
      !ResolvesToItsName(parent, path, name).value_or(false))
    return;
  if (DeleteFileW(path.c_str())) rules.leftoverRemoved(Narrow(path));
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
  if (!identity || (rules.skipped && identity == rules.skipped) ||
      !IsReachedByItsName(state.final, path, name) ||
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
  for (const auto& entry : entries) {
    const std::wstring wide = base + entry.name;
    const std::string path = Narrow(wide), leaf = Narrow(entry.name);
    if (!IsPlainName(entry.name)) {
      failed({path, "the name holds \\, / or :, which Windows takes as a path; skipped"});
    } else if (IsTemporaryName(leaf)) {
      RemoveLeftover(state.final, wide, entry.name, entry.attributes, rules);
    } else if (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      continue;  // a symbolic link or junction
    } else if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
      WalkSubfolder(wide, entry.name, relative + "/" + leaf, state, rules, found, failed);
    } else if (!(entry.attributes & FILE_ATTRIBUTE_DEVICE) &&
               IsReachedByItsName(state.final, wide, entry.name)) {
      FoundFile file;
      file.path = path;
      file.relative = relative + "/" + leaf;
      file.inFolder = true;
      file.identity = IdentityOf(path);
      found(file);
    }
  }
}

}  // namespace

void WalkFolder(const std::string& folder, const std::string& relative, const WalkRules& rules,
                const std::function<void(FoundFile&)>& found,
                const std::function<void(const Failure&)>& failed) {
  WalkState state{FinalPath(Wide(folder)), {}};
  // Wine cannot give the final path of a folder deeper than about 260 characters.
  if (state.final.empty())
    return failed({folder, "cannot tell where it leads: " + SystemReason(GetLastError())});
  if (const auto identity = IdentityOf(folder)) state.ancestors.push_back(*identity);
  Walk(folder, relative, state, rules, found, failed);
}
