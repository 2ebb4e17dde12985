#include "OutputPath.h"

#include "Utf8Path.h"
#include "WindowsPath.h"

namespace fs = std::filesystem;

namespace {

// Windows' extended-length prefix "\\?\", which no lexical rule of std::filesystem parses:
// "\\?\C:\d" is compared as "C:\d", "\\?\UNC\host\share" as "\\host\share".
void TakeExtendedPrefix(std::string& path) {
  if constexpr (fs::path::preferred_separator == '\\') {
    if (path.rfind("\\\\?\\UNC\\", 0) == 0) path = "\\\\" + path.substr(8);
    if (path.rfind("\\\\?\\", 0) == 0) path = path.substr(4);
  }
}

}  // namespace

WindowsOutputPlace PlaceWindowsOutput(const std::string& folder, const std::string& relative) {
  WindowsPath output = SplitWindowsPath(folder);
  if (!output.placeable) return {folder, Placement::Unplaceable};
  // A name that is absolute or holds a drive's colon reaches elsewhere.
  const bool elsewhere = relative.empty() || relative[0] == '/' || relative[0] == '\\' ||
                         relative.find(':') != std::string::npos;
  std::size_t depth = 0;
  bool outside = elsewhere;
  std::string name;
  for (const char c : relative + '/') {
    if (c != '/' && c != '\\') {
      name += c;
      continue;
    }
    if (name == "..") {
      outside = outside || depth == 0;
      if (depth > 0) --depth, output.names.pop_back();
    } else if (!name.empty() && name != ".") {
      ++depth;
      output.names.push_back(name);
    }
    name.clear();
  }
  const Placement placement = outside      ? Placement::Outside
                              : depth == 0 ? Placement::Folder
                                           : Placement::Inside;
  return {JoinWindowsPath(output), placement};
}

OutputPlace PlaceOutput(const std::string& folder, const std::string& relative) {
  if constexpr (fs::path::preferred_separator == '\\') {
    const WindowsOutputPlace place = PlaceWindowsOutput(folder, relative);
    const fs::path output = FromUtf8(place.path);
    return {output, place.placement, output.lexically_relative(FromUtf8(folder).lexically_normal())};
  }
  // The folder stays as given: the kernel reads its ".." after a link as the parent of
  // where the link led, which no lexical rule can know. Only the part below it, which
  // holds no link yet, is normalised.
  const fs::path inside = FromUtf8(relative).lexically_normal();
  const bool outside = inside.empty() || inside.is_absolute() || *inside.begin() == "..";
  const Placement placement = outside ? Placement::Outside : inside == "." ? Placement::Folder : Placement::Inside;
  const fs::path base = FromUtf8(folder);
  return {placement == Placement::Inside ? base / inside : base, placement, inside};
}

bool IsInside(std::string path, std::string folder) {
  TakeExtendedPrefix(path);
  TakeExtendedPrefix(folder);
  std::error_code error;
  const fs::path base = fs::canonical(FromUtf8(folder), error);
  if (error) return false;
  const fs::path resolved = fs::weakly_canonical(FromUtf8(path), error);
  if (error) return false;
  const fs::path inside = resolved.lexically_relative(base);
  return !inside.empty() && *inside.begin() != "..";
}
