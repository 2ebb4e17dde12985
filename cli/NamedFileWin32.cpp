// Windows: names given on the command line are used by path, as the file layer opens them.
#include <windows.h>

#include <filesystem>

#include "NamedFile.h"
#include "Options.h"
#include "PathIdentity.h"
#include "Platform.h"
#include "Utf8Path.h"
#include "WindowsText.h"

namespace fs = std::filesystem;

namespace {

bool NotThere(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

}  // namespace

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
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  const DWORD error = GetLastError();
  if (attributes == INVALID_FILE_ATTRIBUTES)  // only "not found" is "no such folder"
    root.error = NotThere(error) ? std::make_error_code(std::errc::no_such_file_or_directory).message()
                                 : SystemText(static_cast<int>(error));
  else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
    root.error = std::make_error_code(std::errc::not_a_directory).message();
  root.identity = IdentityOf(path);
  if (!root.identity && !root.error) root.error = SystemText(static_cast<int>(GetLastError()));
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
