// The ACL travels as what the kernel keeps it as, the attribute system.posix_acl_access,
// so a replaced file's ACL and its other attributes are copied by one loop.
#include <sys/xattr.h>

#include <array>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "CopyAccess.h"
#include "SystemCalls.h"

namespace {

constexpr std::string_view kAccessAcl = "system.posix_acl_access";

// Capabilities are dropped; a default ACL belongs to folders only.
bool Copied(std::string_view name) {
  return name != "security.capability" && name != "system.posix_acl_default";
}

// A file system without attributes or ACLs has none to carry over.
bool Unsupported(int error) { return error == ENOTSUP || error == ENOSYS; }

// The names of from's attributes, NUL-separated, or false with errno. Most files have
// none, which one call tells.
bool ListNames(const char* from, std::vector<char>& names) {
  std::array<char, 1024> first;
  ssize_t length = llistxattr(from, first.data(), first.size());
  if (length >= 0) {
    names.assign(first.data(), first.data() + length);
    return true;
  }
  while (errno == ERANGE) {
    length = llistxattr(from, nullptr, 0);
    if (length < 0) return false;
    names.resize(static_cast<std::size_t>(length) + 1);
    length = llistxattr(from, names.data(), names.size());
    if (length >= 0) {
      names.resize(static_cast<std::size_t>(length));
      return true;
    }
  }
  return false;
}

}  // namespace

int CopyAccess(const char* from, int to, bool removeInheritedAcl) {
  std::vector<char> names;
  if (!ListNames(from, names)) return Unsupported(errno) ? 0 : errno;
  bool hadAcl = false;
  for (std::size_t at = 0; at < names.size();) {
    const std::string name(names.data() + at);
    at += name.size() + 1;
    if (!Copied(name)) continue;
    hadAcl = hadAcl || name == kAccessAcl;
    std::vector<char> value(256);
    ssize_t size;
    while ((size = lgetxattr(from, name.c_str(), value.data(), value.size())) < 0 && errno == ERANGE)
      value.resize(value.size() * 4);
    if (size < 0) {
      if (errno == ENODATA) continue;  // removed meanwhile
      return errno;
    }
    if (sys.fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(size), 0) != 0) return errno;
  }
  if (removeInheritedAcl && !hadAcl && sys.fremovexattr(to, kAccessAcl.data()) != 0 && errno != ENODATA &&
      !Unsupported(errno))
    return errno;
  return 0;
}
