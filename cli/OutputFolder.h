// The -o rules: every output lies inside DIR under the file's path below the folder named,
// DIR itself is never walked as a source, no output is written twice, and no source is its
// own output.
#pragma once

#include <filesystem>
#include <string>

#include "Conversions.h"
#include "FileTree.h"
#include "NamedFile.h"
#include "Report.h"
#include "SeenFiles.h"

class OutputFolder {
 public:
  OutputFolder(const std::string& folder, Conversions& conversions, SeenFiles& seen, Report& report)
      : folder_(folder),
        root_(OpenOutputRoot(folder)),
        conversions_(conversions),
        seen_(seen),
        report_(report) {}

  // Converts every file that path names into the folder, making the folders it needs there.
  void ConvertInto(const std::string& path, bool recursive);

 private:
  // Why path cannot be converted into the folder at all, or nothing.
  std::optional<Failure> Refusal(const std::string& path, bool recursive) const;
  // Why file's output cannot be written at output, or nothing.
  std::optional<Failure> OutputRefusal(const FoundFile& file, const std::optional<FileIdentity>& identity,
                                       const std::string& output,
                                       const std::optional<FileIdentity>& existing) const;
  void ConvertFound(FoundFile& file);

  std::string folder_;
  OutputRoot root_;  // the folder, opened once
  Conversions& conversions_;
  SeenFiles& seen_;
  Report& report_;
};
