// POSIX: carrying a file's access-control list and extended attributes over to the file
// that replaces it.
#pragma once

// Gives the open file to the ACL and the extended attributes of the regular file at from.
// File capabilities are left behind, as any write drops them; attributes that only the
// system may set and that grant no access (security.*, trusted.*) are carried over where
// allowed. Returns 0, or the errno of an ACL or user attribute that could not be carried
// over: the replacement must then not go ahead, or access would widen or data be lost.
int CopyAccess(const char* from, int to);
