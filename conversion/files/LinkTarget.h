// Where a Windows symbolic link leads, decided from what its reparse data holds, without
// the system: portable, so that every form is tested natively. The Windows destination
// (DestinationFileWin32.cpp) asks it only for a link whose target is missing, as the
// system cannot give that file's final path; the new file is then made at the target and
// the link stays a link.
#pragma once

#include <string>

struct LinkTarget {
  std::string path;     // the file the link names, as "\\?\X:\..." or "\\?\UNC\server\share\..."
  std::string refusal;  // why it cannot be placed exactly; "" when path is set
};

// linkPath: the link's own final path ("C:\dir\link.txt", "\\server\share\dir\link.txt").
// substitute: the name the system follows ("\??\C:\data\x.txt", or "sub\x.txt" when
// relative to the link's folder); print: the name shown to users ("" to show substitute).
// Refused, never guessed: another root ("\??\Volume{...}", a device), ".." (the system
// would apply it to the names as written, not to the folders as they are), '/' or ':' in
// a name, a NUL (where the system would cut the name), a control character or a wildcard
// in a name, a name ending in a dot or a space, and a last name that is a device name.
// The server and the share of a share path are held to the same rules, and a link's own
// path must name something below its root.
LinkTarget SymbolicLinkTarget(const std::string& linkPath, const std::string& substitute,
                              const std::string& print, bool relative);
