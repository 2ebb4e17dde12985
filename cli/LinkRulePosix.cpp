#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "LinkRule.h"
#include "Options.h"

namespace {

// The folder that holds path's last name.
std::string Parent(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::optional<Failure> RefusedLink(const std::string& path) {
  if (path == kStandardStream) return std::nullopt;
  struct stat link, folder;
  if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return std::nullopt;
  if (stat(Parent(path).c_str(), &folder) != 0) return std::nullopt;
  const bool open = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
  if (open && link.st_uid != folder.st_uid && link.st_uid != geteuid())
    return Failure{path, std::strerror(EACCES)};
  return std::nullopt;
}
