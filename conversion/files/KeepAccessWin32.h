// Windows: what a replaced file keeps of the old one, its security descriptor (owner, group
// and access list) and its attributes (hidden, system, not indexed). Read from the old file
// through a handle of it, set on the new file through its handle before the new file takes
// the name, and read back: a replacement keeps exactly these or does not happen.
#pragma once

#include <windows.h>

#include <string>

#include "FileError.h"

struct KeptAccess {
  std::string security;  // self-relative security descriptor: owner, group, access list
  DWORD attributes = 0;  // the kept attributes only
};

// Reads them from the open old file (opened with READ_CONTROL); false with why in error.
bool ReadAccess(HANDLE old, KeptAccess& kept, FileError& error);

// Gives them to the open new file (opened with READ_CONTROL and WRITE_DAC) and checks that
// it has them; false with why in error (OwnerLost, AccessLost, AttributesLost).
bool KeepAccess(HANDLE made, const KeptAccess& kept, FileError& error);
