// Where a file goes under an output folder.
#pragma once

#include <filesystem>
#include <string>

// Where a name joined to the output folder lies.
enum class Placement { Inside, Folder, Outside };

struct OutputPlace {
  std::filesystem::path path;  // the joined path, normalised, with the folder's own form
  Placement placement;
};

// folder joined with relative ('/'-separated), lexically normalised, and where that lies:
// inside folder, folder itself, or outside it ("..", an absolute name).
OutputPlace PlaceOutput(const std::string& folder, const std::string& relative);

// Whether path, once links are resolved, is folder or lies inside it.
bool IsInside(std::string path, std::string folder);
