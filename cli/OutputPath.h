// Where a file goes under an output folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

// folder joined with relative ('/'-separated), lexically normalised; nothing when the
// result lies outside folder or is folder itself ("..", an absolute name).
std::optional<std::filesystem::path> OutputPath(const std::string& folder, const std::string& relative);

// Whether folder joined with relative lies outside folder (it may be folder itself).
bool LiesOutside(const std::string& folder, const std::string& relative);

// Whether path, once links are resolved, is folder or lies inside it.
bool IsInside(std::string path, std::string folder);
