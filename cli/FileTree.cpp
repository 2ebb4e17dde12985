#include "FileTree.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "Utf8Path.h"

namespace fs = std::filesystem;

namespace {

// The last name of a path given on the command line, ignoring trailing separators.
std::string LastName(const std::string& path) {
  fs::path name = FromUtf8(path);
  while (!name.has_filename() && name.has_relative_path()) name = name.parent_path();
  const std::string last = Utf8(name.filename());
  return last.empty() ? Utf8(name) : last;
}

void Walk(const fs::path& folder, const std::string& relative,
          const std::function<void(const FoundFile&)>& found,
          const std::function<void(const Failure&)>& failed) {
  std::error_code error;
  std::vector<fs::directory_entry> entries;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    entries.push_back(*it);
  if (error) {
    failed({Utf8(folder), error.message()});
    return;
  }
  std::sort(entries.begin(), entries.end());
  for (const auto& entry : entries) {
    const std::string name = relative + "/" + Utf8(entry.path().filename());
    const fs::file_status status = entry.symlink_status(error);
    if (error) {
      failed({Utf8(entry.path()), error.message()});
      error.clear();
    } else if (fs::is_directory(status)) {
      Walk(entry.path(), name, found, failed);
    } else if (fs::is_regular_file(status)) {
      found({Utf8(entry.path()), name});
    }
  }
}

}  // namespace

void FindFiles(const std::string& path, bool recursive, const std::function<void(const FoundFile&)>& found,
               const std::function<void(const Failure&)>& failed) {
  std::error_code error;
  if (recursive && fs::is_directory(FromUtf8(path), error)) {
    Walk(FromUtf8(path), LastName(path), found, failed);
    return;
  }
  found({path, LastName(path)});
}
