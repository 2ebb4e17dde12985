#include "OutputPath.h"

#include "Utf8Path.h"

namespace fs = std::filesystem;

namespace {

// Windows' extended-length prefix "\\?\", which no lexical rule parses: "\\?\C:\d" is
// compared as "C:\d", "\\?\UNC\host\share" as "\\host\share". Takes it off path and
// returns what stands for it, to put back in front of a path in the plain form.
struct Extended {
  std::string prefix;    // put back in front
  std::size_t drop = 0;  // characters of the plain form it replaces
};

Extended TakeExtendedPrefix(std::string& path) {
  if constexpr (fs::path::preferred_separator == '\\') {
    if (path.rfind("\\\\?\\UNC\\", 0) == 0) {
      path = "\\\\" + path.substr(8);
      return {"\\\\?\\UNC\\", 2};
    }
    if (path.rfind("\\\\?\\", 0) == 0) {
      path = path.substr(4);
      return {"\\\\?\\", 0};
    }
  }
  return {};
}

}  // namespace

OutputPlace PlaceOutput(const std::string& folder, const std::string& relative) {
  std::string plain = folder;
  const Extended extended = TakeExtendedPrefix(plain);
  const fs::path base = FromUtf8(plain).lexically_normal();
  fs::path output = (base / FromUtf8(relative)).lexically_normal();
  const fs::path inside = output.lexically_relative(base);
  if (!extended.prefix.empty())
    output = FromUtf8(extended.prefix + Utf8(output.make_preferred()).substr(extended.drop));
  const Placement placement = inside.empty() || *inside.begin() == ".." ? Placement::Outside
                              : inside == "."                           ? Placement::Folder
                                                                        : Placement::Inside;
  return {output.make_preferred(), placement};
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
