/*
 * Refuses, with EACCES's text, to follow a symbolic link in a sticky, world-writable folder when
 * neither the folder's owner nor the caller owns the link; on Windows, or when either stat fails,
 * the empty string allows it.
 */
#include "LinkRule.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

std::string LinkRefusal(const std::string& path) {
#if defined(_WIN32)
  (void)path;
#else
  struct stat link, folder;
  if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return {};
  std::string parent = path;
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  const auto slash = parent.rfind('/');
  parent = slash == std::string::npos ? "." : slash == 0 ? "/" : parent.substr(0, slash);
  if (stat(parent.c_str(), &folder) != 0) return {};
  const bool open = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
  if (open && link.st_uid != folder.st_uid && link.st_uid != geteuid()) return std::strerror(EACCES);
#endif
  return {};
}
