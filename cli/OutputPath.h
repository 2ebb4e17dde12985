// Where a file goes under an output folder.
#pragma once

#include <filesystem>
#include <string>

// Where a name joined to the output folder lies. Unplaceable: the folder is named in a
// form whose joining the program cannot do exactly (WindowsPath.h), so nothing is placed.
enum class Placement { Inside, Folder, Outside, Unplaceable };

struct OutputPlace {
  std::filesystem::path path;    // the joined path, with the folder's own form
  Placement placement;
  std::filesystem::path inside;  // the part of path below the folder, normalised
};

// folder joined with relative ('/'-separated), and where that lies: inside folder, folder
// itself, or outside it ("..", an absolute name). On POSIX the folder stays as given (the
// kernel's reading of its ".." after a link is no lexical one) and relative is normalised
// lexically; on Windows, which reads ".." lexically, by PlaceWindowsOutput.
OutputPlace PlaceOutput(const std::string& folder, const std::string& relative);

// The Windows rule, portable so that it is tested natively: the folder's root is kept as
// the system reads it ("\\server\share", "\\?\UNC\server\share", "\\?\C:"), the names
// below it are joined with '\'.
struct WindowsOutputPlace {
  std::string path;
  Placement placement;
};
WindowsOutputPlace PlaceWindowsOutput(const std::string& folder, const std::string& relative);

// Whether path, once links are resolved, is folder or lies inside it.
bool IsInside(std::string path, std::string folder);
