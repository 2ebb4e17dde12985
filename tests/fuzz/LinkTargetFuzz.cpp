// Any reparse data given to SymbolicLinkTarget: either a refusal, or a file placed exactly
// where the system would follow the link. An accepted target is the absolute target as
// written, in its extended form, or the link's folder with the relative target below it
// ("." names dropped): it never climbs above that root, and no name in it is empty, "."
// or "..", holds a NUL or a control character, '/', ':' or a wildcard, or ends in a dot
// or a space.
//
// Input: a first byte ('R' for a relative target), then the link's final path, a newline
// and the substitute name.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "LinkTarget.h"

namespace {

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

bool StartsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

std::vector<std::string> Split(std::string_view text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\\', start);
    names.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return names;
    start = end + 1;
  }
}

bool PlainName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.back() == '.' || name.back() == ' ') return false;
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || std::strchr("/:<>\"|?*", c) != nullptr) return false;
  return true;
}

// The extended root of an accepted path and the names below it: "\\?\X:" or
// "\\?\UNC\server\share", each server, share and name plain.
void CheckShape(const std::string& path) {
  Require(path.find('\0') == std::string::npos, "a NUL in an accepted path");
  Require(StartsWith(path, "\\\\?\\"), "an accepted path is not in the extended form");
  const std::string_view body = std::string_view(path).substr(4);
  std::vector<std::string> names;
  if (StartsWith(body, "UNC\\")) {
    names = Split(body.substr(4));
    Require(names.size() >= 3, "a share path without a name below its share");
  } else {
    Require(body.size() >= 4 && std::isalpha(static_cast<unsigned char>(body[0])) && body[1] == ':' &&
                body[2] == '\\',
            "an accepted path has no drive or share root");
    names = Split(body.substr(3));
  }
  for (const std::string& name : names) Require(PlainName(name), "a name that is not placed exactly");
}

// The link's folder in the extended form, as the accepted path must begin.
std::string ExtendedFolder(const std::string& link) {
  const std::string extended = StartsWith(link, "\\\\") ? "\\\\?\\UNC\\" + link.substr(2) : "\\\\?\\" + link;
  return extended.substr(0, extended.rfind('\\'));
}

// The relative target with its "." names dropped.
std::string WithoutDots(const std::string& substitute) {
  std::string kept;
  for (const std::string& name : Split(substitute))
    if (name != ".") kept += (kept.empty() ? "" : "\\") + name;
  return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const bool relative = data[0] == 'R';
  const std::size_t newline = text.find('\n');
  const std::string link = text.substr(0, newline);
  const std::string substitute = newline == std::string::npos ? "" : text.substr(newline + 1);

  const LinkTarget target = SymbolicLinkTarget(link, substitute, "", relative);
  Require(target.path.empty() != target.refusal.empty(), "neither or both of a path and a refusal");
  if (target.path.empty()) return 0;
  CheckShape(target.path);
  if (relative) {
    Require(target.path == ExtendedFolder(link) + "\\" + WithoutDots(substitute),
            "a relative target not placed below the link's folder");
  } else {
    // "\??\X:\..." or "\??\UNC\..." (any case) as "\\?\X:\..." or "\\?\UNC\...".
    std::string expected = "\\\\?\\" + substitute.substr(4);
    if (StartsWith(target.path, "\\\\?\\UNC\\")) expected.replace(4, 3, "UNC");
    Require(target.path == expected, "an absolute target not kept exactly as written");
  }
  return 0;
}
