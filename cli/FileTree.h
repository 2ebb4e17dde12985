// Finding the files that a path on the command line names.
#pragma once

#include <functional>
#include <string>

#include "ConvertFile.h"

struct FoundFile {
  std::string path;      // as it is opened (UTF-8)
  std::string relative;  // the name it goes under in an output folder, '/'-separated
};

// Calls found for each file that path names. Without recursive, or when path is not a
// folder, that is path itself under its own last name (a folder then fails when it is
// opened, with the system's reason). With recursive and a folder, it is every regular
// file in the folder and below, in name order, under the folder's name followed by the
// path inside it. Symbolic links and special files found inside folders are passed over:
// converting them would reach outside the tree. A folder that cannot be read calls
// failed and the walk goes on with the rest.
void FindFiles(const std::string& path, bool recursive, const std::function<void(const FoundFile&)>& found,
               const std::function<void(const Failure&)>& failed);
