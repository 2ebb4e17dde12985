// POSIX: carrying a file's access-control list and extended attributes over to the file
// that replaces it.
#pragma once

// Gives the open file to exactly the ACL and the extended attributes of the regular file
// at from (a link there is not followed). File capabilities are left behind, as any write
// drops them, and a default ACL belongs to folders only. With removeInheritedAcl (the
// folder has a default ACL, which to inherited), an ACL that from does not have is taken
// off again, so that access never widens. Returns 0, or the errno of the first step that
// failed: listing from's attributes, reading one, setting one on to, or taking the
// inherited ACL off. The replacement must then not go ahead, or access would widen or
// data be lost. A file system without attributes (ENOTSUP) has none to carry over, which
// is no failure. An attribute that the system hides from this process (trusted.* when not
// privileged) cannot be seen here, and so is not carried over.
int CopyAccess(const char* from, int to, bool removeInheritedAcl);
