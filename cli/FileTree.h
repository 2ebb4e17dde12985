// Finding the files that a path on the command line names.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "FileAccess.h"
#include "OpenSource.h"
#include "PathIdentity.h"
#include "Report.h"

struct FoundFile {
  std::string path;      // as it is opened (UTF-8)
  std::string relative;  // the name it goes under in an output folder, '/'-separated
  bool inFolder = false;
  std::optional<FileIdentity> identity;
  // Found inside a folder (POSIX): already opened for reading, without following a link,
  // and checked to be a regular file, with its size and what it was when opened; the
  // callee may take the handle over (leaving -1 here). Otherwise the handle is -1, and the
  // file is opened by its path.
  OpenedSource opened;
  // With a handle (POSIX): the folder the walk opened it in, held for as long as a
  // destination there needs it, and the file's name in it.
  SharedFolder folder;
  std::string name;
};

// What a walk does besides finding files.
struct WalkRules {
  std::optional<FileIdentity> skipped;  // a folder passed over (the output folder)
  // Called for each leftover temporary file of a killed run removed from a folder walked;
  // without it, leftovers are passed over (a run that converts nothing in the folders).
  std::function<void(const std::string& path)> leftoverRemoved;
  // Whether the files found are replaced where they are (-i): a file named then comes
  // with the folder it is replaced in.
  bool replacing = false;
};

// The last name of a path given on the command line, ignoring trailing separators.
std::string LastName(const std::string& path);

// Calls found for each file that path names (opened through NamedFile.h). Without
// recursive, or when path is not a folder, that is path itself under its own last name (a
// folder then fails, with the system's reason). With recursive and a folder, it is every regular
// file in the folder and below, in name order, under the folder's name followed by the
// path inside it. Passed over inside folders: symbolic links and special files
// (converting them would reach outside the tree), the temporary files of a conversion
// (IsTemporaryName; removed if rules say so and no running converter holds them), and the
// folder rules.skipped (the output folder). A folder that cannot be read calls failed and
// the walk goes on with the rest.
void FindFiles(const std::string& path, bool recursive, const WalkRules& rules,
               const std::function<void(FoundFile&)>& found,
               const std::function<void(const Failure&)>& failed);

// Windows: the walk of one folder by its path (FileTreeWin32.cpp; POSIX walks the folder
// opened, NamedFile.h).
void WalkFolder(const std::string& folder, const std::string& relative, const WalkRules& rules,
                const std::function<void(FoundFile&)>& found,
                const std::function<void(const Failure&)>& failed);
