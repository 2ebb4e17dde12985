#include "LinkTarget.h"

#include <cctype>
#include <string_view>
#include <vector>

namespace {

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

bool IsDriveRoot(const std::string& text) {
  return text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
         text[2] == '\\';
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Whether Windows takes name for a device in any folder: CON, PRN, AUX, NUL, COM0-9, LPT0-9
// (also with a superscript digit), CONIN$ and CONOUT$, before any extension or stream.
bool IsDeviceName(const std::string& name) {
  std::string stem = Upper(name.substr(0, name.find_first_of(".:")));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" ||
      stem == "CONOUT$")
    return true;
  if (stem.size() < 4 || (stem.compare(0, 3, "COM") != 0 && stem.compare(0, 3, "LPT") != 0)) return false;
  const std::string digit = stem.substr(3);
  return (digit.size() == 1 && std::isdigit(static_cast<unsigned char>(digit[0]))) || digit == "\xC2\xB9" ||
         digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

// The names of text between '\' separators, empty ones kept (to be refused).
std::vector<std::string> Names(const std::string& text) {
  std::vector<std::string> names;
  std::string::size_type start = 0;
  for (;;) {
    const auto end = text.find('\\', start);
    names.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return names;
    start = end + 1;
  }
}

// Why name cannot be one name of a path exactly as written; "" when it can. The system
// would cut a name at a NUL, refuses control characters and wildcards in names, takes
// '/' and ':' for separators or streams, and drops a last dot or space.
std::string NameFault(const std::string& name) {
  if (name == "..") return "\"..\" in it";
  if (name.empty() || name == ".") return "an empty name or \".\" in it";
  if (name.find_first_of("/:") != std::string::npos) return "'/' or ':' in a name";
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || std::string_view("<>\"|?*").find(c) != std::string_view::npos)
      return "a NUL, a control character or one of <>\"|?* in a name";
  if (name.back() == '.' || name.back() == ' ') return name + " ends in a dot or a space";
  return {};
}

// Why the names cannot be joined exactly to a root; "" when they can. "." is taken only in
// a relative target, where the system drops it.
std::string NamesFault(std::vector<std::string>& names, bool relative) {
  std::vector<std::string> kept;
  for (const std::string& name : names) {
    if (relative && name == ".") continue;
    if (std::string why = NameFault(name); !why.empty()) return why;
    kept.push_back(name);
  }
  names = kept;
  return {};
}

// Why names cannot name the file to make; "" when they can.
std::string TargetFault(std::vector<std::string>& names, bool relative) {
  const std::string why = NamesFault(names, relative);
  if (!why.empty()) return why;
  if (names.empty()) return "no file named";
  return IsDeviceName(names.back()) ? names.back() + " is a device name on Windows" : "";
}

// The extended root ("\\?\C:", "\\?\UNC\server\share") and the names below it, of a final
// path or of an absolute target; why not for any other form, "" when split.
std::string SplitRoot(const std::string& path, bool target, std::string& root, std::string& rest) {
  const std::string kNoRoot = "no drive or share path";
  const std::string nt = target ? "\\??\\" : "";
  if (target && !StartsWith(path, nt)) return kNoRoot;
  const std::string body = path.substr(nt.size());
  const bool share = target ? StartsWith(Upper(body.substr(0, 4)), "UNC\\") : StartsWith(body, "\\\\");
  if (IsDriveRoot(body)) {
    root = "\\\\?\\" + body.substr(0, 2);
    rest = body.substr(3);
    return {};
  }
  // A final path that is still extended names a volume by its GUID: not placed.
  if (!share || (!target && (StartsWith(body, "\\\\?\\") || StartsWith(body, "\\\\.\\")))) return kNoRoot;
  const std::string::size_type start = target ? 4 : 2;
  const auto server = body.find('\\', start);
  const auto shareEnd = server == std::string::npos ? server : body.find('\\', server + 1);
  if (server == std::string::npos || server == start || shareEnd == server + 1) return kNoRoot;
  // The server and the share are names too: "..", a last dot or space, ':' or a NUL would
  // reach another share than the one written.
  for (const std::string& name :
       {body.substr(start, server - start), body.substr(server + 1, shareEnd - server - 1)})
    if (std::string why = NameFault(name); !why.empty()) return "the server or share: " + why;
  root = "\\\\?\\UNC\\" + body.substr(start, shareEnd - start);
  rest = shareEnd == std::string::npos ? "" : body.substr(shareEnd + 1);
  return {};
}

std::string Join(const std::string& root, const std::vector<std::string>& names) {
  std::string path = root;
  for (const std::string& name : names) path += "\\" + name;
  return path;
}

LinkTarget Refused(const std::string& shown, const std::string& why) {
  return {"", "the link leads to " + shown + ", which is missing and cannot be placed exactly (" + why + ")"};
}

}  // namespace

LinkTarget SymbolicLinkTarget(const std::string& linkPath, const std::string& substitute,
                              const std::string& print, bool relative) {
  const std::string& shown = print.empty() ? substitute : print;
  std::string root, rest;
  if (relative) {
    if (substitute.empty() || substitute.front() == '\\')
      return Refused(shown, "not below the link's folder");
    std::string why = SplitRoot(linkPath, false, root, rest);
    if (!why.empty()) return Refused(shown, "the link's folder: " + why);
    if (rest.empty()) return Refused(shown, "the link's folder: the link is a root, not a name below one");
    std::vector<std::string> folder = Names(rest);
    folder.pop_back();  // the link's own name
    why = NamesFault(folder, false);
    if (!why.empty()) return Refused(shown, "the link's folder: " + why);
    std::vector<std::string> names = Names(substitute);
    why = TargetFault(names, true);
    if (!why.empty()) return Refused(shown, why);
    folder.insert(folder.end(), names.begin(), names.end());
    return {Join(root, folder), ""};
  }
  std::string why = SplitRoot(substitute, true, root, rest);
  if (!why.empty()) return Refused(shown, why);
  std::vector<std::string> names = Names(rest);
  why = TargetFault(names, false);
  if (!why.empty()) return Refused(shown, why);
  return {Join(root, names), ""};
}
