// Any path given to SplitWindowsPath, and any name joined below it as an -o output
// (PlaceWindowsOutput): a placeable path's parts are plain names that join back to a path
// that splits into the same parts, and an output placed inside the folder keeps the
// folder's root and names in front of its own.
//
// Input: the folder, then optionally a newline and the relative name.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "OutputPath.h"
#include "WindowsPath.h"

namespace {

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

bool SameParts(const WindowsPath& one, const WindowsPath& other) {
  return one.placeable == other.placeable && one.absolute == other.absolute && one.root == other.root &&
         one.names == other.names && one.up == other.up;
}

void CheckSplit(const std::string& path, const WindowsPath& split) {
  if (!split.placeable) return;
  const bool extended = path.rfind("\\\\?\\", 0) == 0;
  for (const std::string& name : split.names) {
    Require(!name.empty() && name != "." && name != "..", "an empty, \".\" or \"..\" name");
    Require(name.find('\\') == std::string::npos, "a separator in a name");
    Require(extended || name.find('/') == std::string::npos, "a '/' in a name");
  }
  Require(split.up >= 0 && (split.up == 0 || split.root.empty()), "\"..\" left over beside a root");
  const WindowsPath again = SplitWindowsPath(JoinWindowsPath(split));
  Require(SameParts(split, again), "a split path does not join back to the same parts");
}

// An output placed inside (or at) the folder: the folder's root and names, then its own.
void CheckPlace(const std::string& folder, const std::string& relative, const WindowsPath& split) {
  const WindowsOutputPlace place = PlaceWindowsOutput(folder, relative);
  Require(split.placeable || place.placement == Placement::Unplaceable, "a folder placed that does not split");
  if (place.placement != Placement::Inside && place.placement != Placement::Folder) return;
  const WindowsPath output = SplitWindowsPath(place.path);
  Require(output.placeable && output.root == split.root && output.up == split.up,
          "an output placed under another root");
  Require(output.names.size() >= split.names.size() &&
              std::equal(split.names.begin(), split.names.end(), output.names.begin()),
          "an output that climbs out of its folder");
  Require((output.names.size() == split.names.size()) == (place.placement == Placement::Folder),
          "an output inside the folder that is the folder, or the reverse");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = text.find('\n');
  const std::string folder = text.substr(0, newline);
  const std::string relative = newline == std::string::npos ? "a.txt" : text.substr(newline + 1);
  const WindowsPath split = SplitWindowsPath(folder);
  CheckSplit(folder, split);
  CheckPlace(folder, relative, split);
  return 0;
}
