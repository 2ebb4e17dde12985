#include "OutputPath.h"

#include "Utf8Path.h"

namespace fs = std::filesystem;

namespace {

// The path from folder to folder joined with relative, lexically; empty when there is none.
fs::path Inside(const std::string& folder, const std::string& relative, fs::path& output) {
  const fs::path base = FromUtf8(folder).lexically_normal();
  output = (base / FromUtf8(relative)).lexically_normal();
  return output.lexically_relative(base);
}

}  // namespace

std::optional<fs::path> OutputPath(const std::string& folder, const std::string& relative) {
  fs::path output;
  const fs::path inside = Inside(folder, relative, output);
  if (inside.empty() || inside == "." || *inside.begin() == "..") return std::nullopt;
  return output.make_preferred();
}

bool LiesOutside(const std::string& folder, const std::string& relative) {
  fs::path output;
  const fs::path inside = Inside(folder, relative, output);
  return inside.empty() || *inside.begin() == "..";
}

bool IsInside(const std::string& path, const std::string& folder) {
  std::error_code error;
  const fs::path base = fs::canonical(FromUtf8(folder), error);
  if (error) return false;
  const fs::path resolved = fs::weakly_canonical(FromUtf8(path), error);
  if (error) return false;
  const fs::path inside = resolved.lexically_relative(base);
  return !inside.empty() && *inside.begin() != "..";
}
