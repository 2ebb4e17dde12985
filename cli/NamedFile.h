// Where a name given on the command line becomes a file of the run: a source or a folder
// named, the destination of SOURCE DEST, the -o folder and each output in it. On POSIX
// each name is resolved once (ResolvePath.h: every link on the way judged by the
// sticky-folder rule, outputs reached beneath the output folder only), and from then on
// the run works on what was opened: "in place", "same file" and "the run's own output"
// are decided by identity. NamedFilePosix.cpp; Windows goes by path (NamedFileWin32.cpp).
#pragma once

#include <optional>
#include <string>

#include "ConvertFile.h"
#include "FileTree.h"

// Opens the file that file.path names, filling file (opened, identity and, with
// replacing, the folder and name it is replaced under). A folder sets isFolder, and is
// refused without recursive. A file that is the run's own standard output or error is
// refused with the words of Report.h.
std::optional<Failure> OpenNamed(FoundFile& file, bool recursive, bool replacing, bool& isFolder);

// Walks the folder that OpenNamed opened (FileTree.h's rules).
void WalkNamed(FoundFile& folder, const WalkRules& rules, const std::function<void(FoundFile&)>& found,
               const std::function<void(const Failure&)>& failed);

// SOURCE DEST: opens job's source and finds its destination: the folder and name it is
// replaced under, or the descriptor it is written through (a name that reaches standard
// output or error, /dev/fd/N), and whether it is the source itself (job.inPlace).
std::optional<Failure> ResolveJob(ConversionJob& job);

// The -o folder, opened once, and the folder of the last output reached in it.
struct OutputRoot {
  std::string path;
  std::optional<std::string> error;  // why it cannot take outputs, if it cannot
  std::optional<FileIdentity> identity;
  SharedFolder folder;        // held open (POSIX)
  std::string enteredParent;  // POSIX: the folder of the last output, below the root
  SharedFolder entered;
};
OutputRoot OpenOutputRoot(const std::string& path);

// Where the output relative (below the root, '/'-separated; path: the same joined to the
// root, for messages) is written, making the folders on the way with makeFolders.
struct OutputTarget {
  std::optional<Failure> failure;
  SharedFolder folder;  // POSIX: where it is replaced, under name
  std::string name;
  std::optional<FileIdentity> existing;  // the file there now, if any
};
OutputTarget ReachOutput(OutputRoot& root, const std::string& relative, const std::string& path,
                         bool makeFolders);

#if !defined(_WIN32)
// The words for a file that is the run's own standard output or error, or null.
const char* OwnStreamReason(const FileIdentity& file);

// The walk of a folder held open (FileTreePosix.cpp), named path, under relative.
void WalkOpenedFolder(const SharedFolder& folder, const std::string& path, const std::string& relative,
                      const WalkRules& rules, const std::function<void(FoundFile&)>& found,
                      const std::function<void(const Failure&)>& failed);
#endif
