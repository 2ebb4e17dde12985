/*
 * Turns a command-line path into the files to convert: OpenNamed opens it and tells whether it is
 * a folder, which WalkNamed walks, or a file, which goes to found.
 */
#include "FileTree.h"

#include <filesystem>

#include "NamedFile.h"
#include "Utf8Path.h"

namespace fs = std::filesystem;

std::string LastName(const std::string& path) {
  fs::path name = FromUtf8(path);
  while (!name.has_filename() && name.has_relative_path()) name = name.parent_path();
  const std::string last = Utf8(name.filename());
  return last.empty() ? Utf8(name) : last;
}

void FindFiles(const std::string& path, bool recursive, const WalkRules& rules,
               const std::function<void(FoundFile&)>& found,
               const std::function<void(const Failure&)>& failed) {
  FoundFile file;
  file.path = path;
  file.relative = LastName(path);
  bool isFolder = false;
  if (auto failure = OpenNamed(file, recursive, rules.replacing, isFolder)) return failed(*failure);
  if (isFolder) return WalkNamed(file, rules, found, failed);
  found(file);
}
