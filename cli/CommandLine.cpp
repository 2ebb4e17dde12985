/*
 * Reads the command line with CLI11 into Options and a result telling whether to stop. Declare
 * binds each option to a field of Options or Flags, the parse fills them, Apply turns the flags
 * into a mode and --to target, and CheckCombination enforces which forms combine and how many
 * paths each takes. Help, version and every usage problem come back as a stopped result with its
 * text and exit status.
 */
#include "CommandLine.h"

#include <CLI/CLI.hpp>
#include <algorithm>

namespace {

// Shown by --help in place of CLI11's usage line and appended to every usage error.
constexpr const char* kUsage =
    "Usage: velmoran-endecode [-v] [--to STATE] SOURCE DEST\n"
    "       velmoran-endecode [-v] [--to STATE] [-r] -i FILE...\n"
    "       velmoran-endecode [-v] [--to STATE] [-r] -o DIR SOURCE...\n"
    "       velmoran-endecode [-r] --check PATH...\n";

constexpr const char* kDescription =
    "Encodes and decodes Velmoran text files. The substitution is its own inverse: the\n"
    "same command encodes a file and decodes it again. Each destination is replaced\n"
    "only once its new content is complete on disk. '-' stands for standard input as\n"
    "SOURCE and for standard output as DEST.\n"
    "\n"
    "--check tells for each file whether it is plain, encoded, the same in both states,\n"
    "unsure, or binary (not text: a program, an image, an archive, a font). With --to\n"
    "plain or --to encoded, a file already in that state, or binary, is left as it is\n"
    "(copied to DEST or DIR), so running a command twice does no harm and a whole game\n"
    "folder is safe; a file whose state cannot be told is not converted.\n";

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
  // For example a single path with no -i or -o gives the program name, ': expected SOURCE and
  // DEST, or -i or -o with files', the usage lines and the --help hint, with kExitUsage.
  return Stop(kExitUsage, std::string(kProgramName) + ": " + problem + "\n" + kUsage +
                              "Try 'velmoran-endecode --help' for more information.\n");
}

// The rules CLI11 cannot express: which forms combine, and how many paths each takes.
std::string CheckCombination(const Options& options) {
  const auto standardStream = std::find(options.paths.begin(), options.paths.end(), kStandardStream);
  // Checked before the switch: -r is refused whenever the mode is SourceToDestination, whatever
  // its paths.
  if (options.recursive && options.mode == Mode::SourceToDestination) return "-r needs -i, -o or --check";
  switch (options.mode) {
    case Mode::Check:
      if (options.target) return "--check and --to cannot be combined";
      if (options.paths.empty()) return "--check needs at least one PATH";
      // Standard input can be read only once, so '-' may appear at most once; other paths may
      // repeat.
      if (std::count(options.paths.begin(), options.paths.end(), kStandardStream) > 1)
        return "'-' can be checked only once";
      return {};
    case Mode::SourceToDestination:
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

// What the command line says besides Options: the forms asked for and the --to state.
struct Flags {
  bool inPlace = false;
  bool check = false;
  std::string target;
  // A pointer is kept rather than a bool: count() tells that -o was given even with an empty
  // value, which then selects IntoFolder and fails with '-o needs a folder name'.
  CLI::Option* folder = nullptr;  // -o, counted
  CLI::Option* to = nullptr;      // --to, counted
};

// Declares the options and the paths, to be read into options and flags.
void Declare(CLI::App& app, Options& options, Flags& flags) {
  app.allow_windows_style_options(false);  // '/' starts a path, never an option
  app.set_version_flag("--version", std::string(kProgramName) + " " + VELMORAN_VERSION);
  app.add_flag("-i,--in-place", flags.inPlace, "Convert each FILE in place");
  flags.folder = app.add_option("-o,--output-dir", options.outputFolder,
                                "Write each SOURCE converted into DIR, under its own name")
                     ->option_text("DIR");
  app.add_flag("-r,--recursive", options.recursive,
               "With -i, -o or --check: the files in folders and their subfolders");
  app.add_flag("-v,--verbose", options.verbose, "Name each file converted (with --to: and what was done)");
  app.add_flag("--check", flags.check,
               "Print for each PATH whether it is plain, encoded, same, unsure or binary; convert nothing");
  flags.to = app.add_option("--to", flags.target, "Convert only files not already in STATE: plain or encoded")
                 ->option_text("STATE")
                 ->check(CLI::IsMember({"plain", "encoded"}));
  app.add_option("paths", options.paths, "SOURCE DEST, or the files for -i or -o")->option_text("PATH...");
  app.formatter(std::make_shared<HelpFormatter>());
}

// Sets the mode and the target state from flags; the problem, or "".
std::string Apply(const Flags& flags, Options& options) {
  const bool folder = flags.folder->count() > 0;
  // Conflicting forms are refused before any mode is set, so at most one of the assignments below
  // applies.
  if (flags.inPlace && folder) return "-i and -o cannot be combined";
  if (flags.check && (flags.inPlace || folder)) return "--check converts nothing: no -i or -o";
  if (folder) options.mode = Mode::IntoFolder;
  if (flags.inPlace) options.mode = Mode::InPlace;
  if (flags.check) options.mode = Mode::Check;
  // Set only when --to was given; otherwise target stays empty, which CheckCombination relies on
  // to refuse --check with --to.
  if (flags.to->count() > 0) options.target = flags.target == "plain" ? TextState::Plain : TextState::Encoded;
  return CheckCombination(options);
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  ParsedCommandLine parsed;
  Flags flags;
  CLI::App app(kDescription, kProgramName);
  Declare(app, parsed.options, flags);
  std::vector<const char*> argv;
  // The pointers borrow the strings in arguments, which outlive the parse; arguments[0] is the
  // program name, which parse skips as argv[0].
  for (const auto& argument : arguments) argv.push_back(argument.c_str());
  try {
    // Help and version arrive as exceptions from parse; they derive from CLI::ParseError, so their
    // catches must come before its.
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::CallForHelp&) {
    return Stop(kExitSuccess, app.help());
  } catch (const CLI::CallForVersion& version) {
    return Stop(kExitSuccess, std::string(version.what()) + "\n");
  } catch (const CLI::ParseError& error) {
    return UsageError(error.what());
  }
  // Reached only after a clean parse, so flags.folder and flags.to already point at the declared
  // options.
  if (const std::string problem = Apply(flags, parsed.options); !problem.empty()) return UsageError(problem);
  return parsed;
}
