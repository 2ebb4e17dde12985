#include "WindowsPath.h"

#include <cctype>

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

bool StartsWithInsensitive(const std::string& text, const std::string& start) {
  if (text.size() < start.size()) return false;
  for (std::size_t i = 0; i < start.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(start[i])))
      return false;
  return true;
}

// The names of text split at separators (only '\' in an extended path), empty ones dropped.
std::vector<std::string> Names(const std::string& text, bool extended) {
  std::vector<std::string> names;
  std::string name;
  for (const char c : text + '\\') {
    if (extended ? c != '\\' : !IsSeparator(c)) {
      name += c;
      continue;
    }
    if (!name.empty()) names.push_back(name);
    name.clear();
  }
  return names;
}

// "\\server\share" from the start of text (both given); the length it takes, or 0 when it
// is not there or not placed.
std::size_t ShareLength(const std::string& text, std::size_t start, bool extended) {
  const auto separator = [&](std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i)
      if (extended ? text[i] == '\\' : IsSeparator(text[i])) return i;
    return text.size();
  };
  const std::size_t serverEnd = separator(start);
  if (serverEnd == start || serverEnd == text.size()) return 0;
  const std::size_t shareEnd = separator(serverEnd + 1);
  if (shareEnd == serverEnd + 1) return 0;
  // "." or "..", or a last dot or space that the system may drop, in the server or the
  // share: which share the system would reach cannot be told.
  const auto unclear = [](const std::string& name) {
    return name == "." || name == ".." || name.back() == '.' || name.back() == ' ';
  };
  const bool placed = !unclear(text.substr(start, serverEnd - start)) &&
                      !unclear(text.substr(serverEnd + 1, shareEnd - serverEnd - 1));
  return placed ? shareEnd : 0;
}

// The root of path and where the names start; false for a form that is not placed.
bool TakeRoot(const std::string& path, WindowsPath& split, std::size_t& rest, bool& extended) {
  extended = StartsWith(path, "\\\\?\\");
  if (extended) {
    if (StartsWithInsensitive(path, "\\\\?\\UNC\\")) {
      rest = ShareLength(path, 8, true);
      split.root = path.substr(0, rest);
      return rest != 0;
    }
    if (path.size() >= 6 && IsDriveLetter(path[4]) && path[5] == ':' &&
        (path.size() == 6 || path[6] == '\\')) {
      split.root = path.substr(0, 6) + "\\";
      rest = 6;
      return true;
    }
    return false;  // a volume name or a device: not placed
  }
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    if (path.size() > 2 && (path[2] == '.' || path[2] == '?') && (path.size() == 3 || IsSeparator(path[3])))
      return false;  // "\\.\" device paths, "\\?/"
    rest = ShareLength(path, 2, false);
    split.root = "\\\\" + path.substr(2, rest - 2);
    for (char& c : split.root)
      if (c == '/') c = '\\';
    return rest != 0;
  }
  if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') {
    const bool rooted = path.size() > 2 && IsSeparator(path[2]);
    split.root = path.substr(0, 2) + (rooted ? "\\" : "");
    split.absolute = rooted;
    rest = rooted ? 3 : 2;
    return true;
  }
  if (!path.empty() && IsSeparator(path[0])) split.root = "\\";
  rest = 0;
  return true;
}

}  // namespace

WindowsPath SplitWindowsPath(const std::string& path) {
  WindowsPath split;
  std::size_t rest = 0;
  bool extended = false;
  if (!TakeRoot(path, split, rest, extended)) return split;
  if (extended || StartsWith(split.root, "\\\\")) split.absolute = true;
  if (extended && path.find('/') != std::string::npos) return split;
  for (const std::string& name : Names(path.substr(rest), extended)) {
    if (extended && (name == "." || name == "..")) return split;
    if (name == ".") continue;
    if (name != "..") {
      split.names.push_back(name);
    } else if (!split.names.empty()) {
      split.names.pop_back();
    } else if (split.root.empty()) {
      ++split.up;
    } else {
      return split;  // above a root: nowhere the system would go
    }
  }
  split.placeable = true;
  return split;
}

std::string JoinWindowsPath(const WindowsPath& path) {
  std::string joined = path.root;
  // Only a drive's current folder ("C:") takes its first name without a separator: a
  // share may end in ':' ("\\host\c:"), and so may a name.
  bool bare = path.root.size() == 2 && path.root[1] == ':';
  const auto add = [&](const std::string& name) {
    if (!joined.empty() && joined.back() != '\\' && !bare) joined += '\\';
    joined += name;
    bare = false;
  };
  // A first name such as "C:x" would be read as a drive's: ".\C:x" keeps it a name.
  if (path.root.empty() && path.up == 0 && !path.names.empty() && path.names[0].size() >= 2 &&
      IsDriveLetter(path.names[0][0]) && path.names[0][1] == ':')
    joined = ".";
  for (int i = 0; i < path.up; ++i) add("..");
  for (const auto& name : path.names) add(name);
  return joined.empty() ? "." : joined;
}

std::string NameEndingInDotOrSpace(const std::string& path) {
  if (StartsWith(path, "\\\\?\\")) return {};  // taken as it is
  WindowsPath split;
  std::size_t rest = 0;
  bool extended = false;
  if (!TakeRoot(path, split, rest, extended)) return {};
  for (const std::string& name : Names(path.substr(rest), false))
    if (name != "." && name != ".." && (name.back() == '.' || name.back() == ' ')) return name;
  return {};
}
