// Windows: the walk through std::filesystem. Links and junctions are passed over by
// their attributes.
#include <algorithm>
#include <filesystem>
#include <vector>

#include "FileTree.h"
#include "TemporaryName.h"
#include "Utf8Path.h"

namespace fs = std::filesystem;

namespace {

// A temporary file of a killed run is removed; one that a running converter holds is open
// without delete sharing, so the system refuses to remove it.
void RemoveLeftover(const fs::directory_entry& entry, const WalkRules& rules) {
  std::error_code error;
  if (!rules.leftoverRemoved || !entry.is_regular_file(error) || entry.is_symlink(error)) return;
  if (fs::remove(entry.path(), error)) rules.leftoverRemoved(Utf8(entry.path()));
}

}  // namespace

void WalkFolder(const std::string& folder, const std::string& relative, const WalkRules& rules,
                const std::function<void(FoundFile&)>& found,
                const std::function<void(const Failure&)>& failed) {
  std::error_code error;
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(FromUtf8(folder), error), end; !error && it != end; it.increment(error))
    entries.push_back(*it);
  if (error) {
    failed({folder, error.message()});
    return;
  }
  std::sort(entries.begin(), entries.end());
  for (const auto& entry : entries) {
    const std::string leaf = Utf8(entry.path().filename());
    if (IsTemporaryName(leaf)) {
      RemoveLeftover(entry, rules);
      continue;
    }
    const std::string path = Utf8(entry.path());
    const std::string name = relative + "/" + leaf;
    const fs::file_status status = entry.symlink_status(error);
    if (error) {
      failed({path, error.message()});
      error.clear();
    } else if (fs::is_directory(status)) {
      if (!rules.skipped || IdentityOf(path) != rules.skipped) WalkFolder(path, name, rules, found, failed);
    } else if (fs::is_regular_file(status)) {
      FoundFile file;
      file.path = path;
      file.relative = name;
      file.inFolder = true;
      file.identity = IdentityOf(path);
      found(file);
    }
  }
}
