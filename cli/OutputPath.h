// Where a file goes under an output folder.
#pragma once

#include <filesystem>
#include <string>

// Where a name joined to the output folder lies. Unplaceable: the folder is named in a
// form whose joining the program cannot do exactly (WindowsPath.h), so nothing is placed.
enum class Placement { Inside, Folder, Outside, Unplaceable };

struct OutputPlace {
  std::filesystem::path path;  // the joined path, normalised, with the folder's own form
  Placement placement;
};

// folder joined with relative ('/'-separated), lexically normalised, and where that lies:
// inside folder, folder itself, or outside it ("..", an absolute name). On Windows by
// PlaceWindowsOutput.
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
