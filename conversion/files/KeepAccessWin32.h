// Windows: what a replaced file keeps of the old one, its security descriptor (owner, group
// and access list), its attributes (hidden, system, not indexed) and its named streams. Read
// from the old file (through a handle of it, the streams by their names), set on the new
// file before it takes the name, and the first two read back: a replacement keeps exactly
// these or does not happen.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "FileError.h"

struct KeptAccess {
  std::string security;  // self-relative security descriptor: owner, group, access list
  DWORD attributes = 0;  // the kept attributes only
  // The named streams (such as the download mark, ":Zone.Identifier:$DATA") and their bytes.
  std::vector<std::pair<std::wstring, std::string>> streams;
};

// Reads them from the open old file at path (opened with READ_CONTROL); false with why in
// error. A file system without named streams (FAT; Wine) has none.
bool ReadAccess(HANDLE old, const std::wstring& path, KeptAccess& kept, FileError& error);

// Writes the kept named streams to the new file at path (its final path); false with why
// in error (StreamsLost).
bool KeepStreams(const std::wstring& path, const KeptAccess& kept, FileError& error);

// Gives them to the open new file (opened with READ_CONTROL and WRITE_DAC) and checks that
// it has them; false with why in error (OwnerLost, AccessLost, AttributesLost).
bool KeepAccess(HANDLE made, const KeptAccess& kept, FileError& error);
