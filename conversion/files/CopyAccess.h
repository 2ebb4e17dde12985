// POSIX: carrying a file's access-control list and extended attributes over to the file
// that replaces it.
#pragma once

// Gives the open file to exactly the ACL and the extended attributes of the open regular
// file from: both are reached through their descriptors, never through a name. File
// capabilities are left behind, as any write drops them, and a default ACL belongs to
// folders only. An ACL that to has and from does not (one inherited from its folder's
// default ACL, which may have been set a moment ago) is taken off again, so that access
// never widens. Returns 0, or the errno of the first step that failed: listing from's
// attributes, reading one, setting one on to, or taking to's ACL off. The replacement
// must then not go ahead, or access would widen or data be lost. A file system without
// attributes (ENOTSUP) has none to carry over, which is no failure. An attribute that the
// system hides from this process (trusted.* when not privileged) cannot be seen here, and
// so is not carried over.
int CopyAccess(int from, int to);
