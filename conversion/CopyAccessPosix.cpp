/*
 * Carries the extended attributes and then the access ACL of the file at a path over to an open
 * descriptor. CopyAccess runs CopyAttributes first and CopyAcl second, and stops at the first
 * errno either returns. A file system that answers ENOTSUP or ENOSYS counts as having nothing to
 * carry over.
 */
#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/xattr.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "CopyAccess.h"

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The ACL is libacl's to copy; capabilities are dropped.
bool CopiedAsAttribute(std::string_view name) {
  return !StartsWith(name, "system.posix_acl_") && name != "security.capability";
}

// A file system without attributes or ACLs has none to carry over.
bool Unsupported(int error) { return error == ENOTSUP || error == ENOSYS; }

int CopyAcl(const char* from, int to) {
  const int extended = acl_extended_file(from);
  if (extended < 0) return Unsupported(errno) ? 0 : errno;
  if (extended == 0) return 0;  // the permission bits say it all, and they are set already
  acl_t acl = acl_get_file(from, ACL_TYPE_ACCESS);
  if (acl == nullptr) return errno;
  const int result = acl_set_fd(to, acl) == 0 ? 0 : errno;
  acl_free(acl);
  return result;
}

int CopyAttributes(const char* from, int to) {
  ssize_t length = listxattr(from, nullptr, 0);
  if (length < 0) return Unsupported(errno) ? 0 : errno;
  // The length is asked for first, then the NUL-separated names; the extra byte keeps the buffer
  // non-empty when the list is empty.
  std::vector<char> names(static_cast<std::size_t>(length) + 1);
  length = listxattr(from, names.data(), names.size());
  if (length < 0) return errno;
  for (std::size_t at = 0; at < static_cast<std::size_t>(length);) {
    const std::string name(names.data() + at);
    at += name.size() + 1;
    if (!CopiedAsAttribute(name)) continue;
    std::vector<char> value(256);
    ssize_t size;
    // The value buffer starts at 256 bytes and grows fourfold (1024, 4096, ...) for as long as
    // getxattr answers ERANGE.
    while ((size = getxattr(from, name.c_str(), value.data(), value.size())) < 0 && errno == ERANGE)
      value.resize(value.size() * 4);
    if (size < 0) {
      if (errno == ENODATA) continue;  // removed meanwhile
      return errno;
    }
    // A refused set stops the copy only for a user.* name; others, such as security.* or
    // trusted.*, are skipped when the system refuses them.
    if (fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(size), 0) != 0 &&
        StartsWith(name, "user."))
      return errno;
  }
  return 0;
}

}  // namespace

int CopyAccess(const char* from, int to) {
  if (const int error = CopyAttributes(from, to)) return error;
  return CopyAcl(from, to);
}
