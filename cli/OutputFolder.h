// The -o rules: every output lies inside DIR under the file's path below the folder named,
// DIR itself is never walked as a source, no output is written twice, and no source is its
// own output.
#pragma once

#include <filesystem>
#include <string>

#include "Conversions.h"
#include "FileTree.h"
#include "Report.h"
#include "SeenFiles.h"

class OutputFolder {
 public:
  OutputFolder(const std::string& folder, Conversions& conversions, SeenFiles& seen, Report& report)
      : folder_(folder), conversions_(conversions), seen_(seen), report_(report) {}

  // Converts every file that path names into the folder, making the folders it needs there.
  void ConvertInto(const std::string& path, bool recursive);

 private:
  // Why path cannot be converted into the folder at all, or nothing.
  std::optional<Failure> Refusal(const std::string& path, bool recursive) const;
  // Why file's output cannot be written at output, or nothing.
  std::optional<Failure> OutputRefusal(const FoundFile& file, const std::optional<FileIdentity>& identity,
                                       const std::string& output) const;
  void ConvertFound(FoundFile& file);
  // Makes (with make) and opens parent, the output folder of the file source; false, with
  // source named in a failure, where that fails.
  bool EnterFolder(const std::string& source, const std::filesystem::path& parent, bool make);

  std::string folder_;
  Conversions& conversions_;
  SeenFiles& seen_;
  Report& report_;
  std::filesystem::path enteredPath_;  // the output folder entered last, which exists
  SharedFolder entered_;               // held open (POSIX)
};
