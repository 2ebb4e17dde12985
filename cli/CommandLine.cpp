#include "CommandLine.h"

#include <CLI/CLI.hpp>
#include <algorithm>

namespace {

constexpr const char* kUsage =
    "Usage: velmoran-endecode [-v] SOURCE DEST\n"
    "       velmoran-endecode [-v] [-r] -i FILE...\n"
    "       velmoran-endecode [-v] [-r] -o DIR SOURCE...\n";

constexpr const char* kDescription =
    "Encodes and decodes Velmoran text files. The substitution is its own inverse: the\n"
    "same command encodes a file and decodes it again. Each destination is replaced\n"
    "only once its new content is complete on disk. '-' stands for standard input as\n"
    "SOURCE and for standard output as DEST.\n";

// CLI11's help with our usage lines in place of its generic one.
class HelpFormatter : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App*, std::string) const override { return kUsage; }
};

ParsedCommandLine Stop(int status, std::string text) {
  ParsedCommandLine parsed;
  parsed.stop = true;
  parsed.exitStatus = status;
  parsed.text = std::move(text);
  return parsed;
}

ParsedCommandLine UsageError(const std::string& problem) {
  return Stop(kExitUsage, std::string(kProgramName) + ": " + problem + "\n" + kUsage +
                              "Try 'velmoran-endecode --help' for more information.\n");
}

// The rules CLI11 cannot express: which forms combine, and how many paths each takes.
std::string CheckCombination(const Options& options) {
  const auto standardStream = std::find(options.paths.begin(), options.paths.end(), kStandardStream);
  switch (options.mode) {
    case Mode::SourceToDestination:
      if (options.recursive) return "-r needs -i or -o";
      if (options.paths.size() != 2) return "expected SOURCE and DEST, or -i or -o with files";
      return {};
    case Mode::InPlace:
      if (options.paths.empty()) return "-i needs at least one FILE";
      if (standardStream != options.paths.end()) return "'-' cannot be converted in place";
      return {};
    case Mode::IntoFolder:
      if (options.outputFolder.empty()) return "-o needs a folder name";
      if (options.paths.empty()) return "-o needs at least one SOURCE";
      if (standardStream != options.paths.end()) return "'-' has no name to write under DIR";
      return {};
  }
  return {};
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  ParsedCommandLine parsed;
  Options& options = parsed.options;
  bool inPlace = false;

  CLI::App app(kDescription, kProgramName);
  app.allow_windows_style_options(false);  // '/' starts a path, never an option
  app.set_version_flag("--version", std::string(kProgramName) + " " + VELMORAN_VERSION);
  app.add_flag("-i,--in-place", inPlace, "Convert each FILE in place");
  CLI::Option* folder = app.add_option("-o,--output-dir", options.outputFolder,
                                       "Write each SOURCE converted into DIR, under its own name")
                            ->option_text("DIR");
  app.add_flag("-r,--recursive", options.recursive,
               "With -i or -o: convert the files in folders and their subfolders");
  app.add_flag("-v,--verbose", options.verbose, "Name each file converted");
  app.add_option("paths", options.paths, "SOURCE DEST, or the files for -i or -o")->option_text("PATH...");
  app.formatter(std::make_shared<HelpFormatter>());

  std::vector<const char*> argv;
  for (const auto& argument : arguments) argv.push_back(argument.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::CallForHelp&) {
    return Stop(kExitSuccess, app.help());
  } catch (const CLI::CallForVersion& version) {
    return Stop(kExitSuccess, std::string(version.what()) + "\n");
  } catch (const CLI::ParseError& error) {
    return UsageError(error.what());
  }

  if (inPlace && folder->count() > 0) return UsageError("-i and -o cannot be combined");
  if (folder->count() > 0) options.mode = Mode::IntoFolder;
  if (inPlace) options.mode = Mode::InPlace;
  if (const std::string problem = CheckCombination(options); !problem.empty()) return UsageError(problem);
  return parsed;
}
