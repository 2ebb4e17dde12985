// Windows: names given on the command line are used by path, as the file layer opens them.
#include <filesystem>

#include "NamedFile.h"
#include "Options.h"
#include "PathIdentity.h"
#include "Platform.h"
#include "Utf8Path.h"

namespace fs = std::filesystem;

std::optional<Failure> OpenNamed(FoundFile& file, bool recursive, bool, bool& isFolder) {
  std::error_code error;
  isFolder = recursive && fs::is_directory(FromUtf8(file.path), error);
  return std::nullopt;
}

void WalkNamed(FoundFile& folder, const WalkRules& rules, const std::function<void(FoundFile&)>& found,
               const std::function<void(const Failure&)>& failed) {
  WalkFolder(folder.path, folder.relative, rules, found, failed);
}

std::optional<Failure> ResolveJob(ConversionJob& job) {
  job.inPlace = job.source == job.destination && job.source != kStandardStream;
  return std::nullopt;
}

OutputRoot OpenOutputRoot(const std::string& path) {
  OutputRoot root;
  root.path = path;
  std::error_code error;
  const fs::file_status status = fs::status(FromUtf8(path), error);
  if (!fs::is_directory(status)) {
    const auto reason = fs::exists(status) ? std::make_error_code(std::errc::not_a_directory)
                                           : std::make_error_code(std::errc::no_such_file_or_directory);
    root.error = reason.message();
  }
  root.identity = IdentityOf(path);
  return root;
}

OutputTarget ReachOutput(OutputRoot&, const std::string&, const std::string& path, bool makeFolders) {
  const fs::path output = FromUtf8(path);
  std::error_code error;
  if (makeFolders) fs::create_directories(output.parent_path(), error);
  OutputTarget target;
  if (error) target.failure = Failure{Utf8(output.parent_path()), error.message()};
  target.name = Utf8(output.filename());
  target.existing = IdentityOf(path);
  return target;
}
