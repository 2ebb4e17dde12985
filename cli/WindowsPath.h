// Windows path forms taken apart as the system takes them, without the system: the root
// (a drive, "\\server\share", "\\?\X:", "\\?\UNC\server\share") and the names below it.
// Portable, so that every form is tested natively; the Windows build places -o outputs
// with it (OutputPath.cpp) and refuses names that Windows would change (PlatformWin32.cpp).
#pragma once

#include <string>
#include <vector>

// A path split at its root. For the extended forms ("\\?\") the system neither drops "."
// or ".." nor takes '/' for a separator, so such names in them are not placeable.
struct WindowsPath {
  bool placeable = false;          // the root is a known form and the names can be joined exactly
  bool absolute = false;           // a drive or share root, not relative to a current folder
  std::string root;                // "", "C:", "C:\", "\", "\\server\share", "\\?\C:", ...
  std::vector<std::string> names;  // below the root, "." dropped and ".." applied
  int up = 0;                      // ".." left over in a relative path, in front of names
};

// Takes path apart; placeable is false for a form this program does not place files under
// ("\\.\", "\\?\Volume{...}", a share without its name, ".." above an absolute root, a
// "\\?\" path holding '/', "." or ".." names, a server or share that is "." or ".." or
// ends in a dot or a space).
WindowsPath SplitWindowsPath(const std::string& path);

// The path put back together, with '\' between the names (none after a drive's current
// folder, "C:"), so that it splits into the same parts again.
std::string JoinWindowsPath(const WindowsPath& path);

// The first name in path (its root aside) that ends in a dot or a space, which Windows
// drops when it opens the path (so "a.txt." opens "a.txt"); "" when there is none.
std::string NameEndingInDotOrSpace(const std::string& path);
