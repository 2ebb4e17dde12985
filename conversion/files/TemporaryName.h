// The names of the temporary files that replace a destination: a pattern of the tool's
// own, ".PREFIX.velmoran-XXXXXX", that a recursive walk knows and passes over, and that
// always fits the system's limit on a file name.
#pragma once

#include <cstddef>
#include <string>

// The longest file name, in bytes, that the file systems we write to take (NAME_MAX); a
// UTF-8 name within it is also within Windows' 255 UTF-16 units.
inline constexpr std::size_t kMaxNameBytes = 255;

// A temporary name for the file baseName, with a random part: as much of baseName as fits,
// cut at a character boundary.
std::string TemporaryName(const std::string& baseName);

// Whether name has the temporary files' pattern.
bool IsTemporaryName(const std::string& name);

// Whether temporary, a name of the pattern, is one that TemporaryName gives for baseName.
bool IsTemporaryNameOf(const std::string& temporary, const std::string& baseName);

// How many random names are tried before giving up on a folder that seems to hold them all.
inline constexpr int kTemporaryNameAttempts = 100;

// Gives a new file a temporary name for baseName: tries names until make(name) succeeds,
// or fails for another reason than the name being taken (taken() false). Returns whether
// one was made, with its name in name; on failure the caller's error (errno, the last
// error) is make's last.
template <typename Make, typename Taken>
bool MakeUnderTemporaryName(const std::string& baseName, std::string& name, Make make, Taken taken) {
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    name = TemporaryName(baseName);
    if (make(name)) return true;
    if (!taken()) return false;
  }
  return false;
}
