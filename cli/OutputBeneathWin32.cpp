// Windows: where a path leads is the final path of the open file or folder, links of every
// kind resolved (also a link that Wine shows as a plain file).
#include <windows.h>

#include "HandleWin32.h"
#include "OutputBeneath.h"
#include "Platform.h"
#include "WindowsText.h"

namespace {

// Whether final is base or lies beneath it.
bool IsBeneath(const std::wstring& final, const std::wstring& base) {
  if (final.size() < base.size() ||
      CompareStringOrdinal(final.c_str(), static_cast<int>(base.size()), base.c_str(),
                           static_cast<int>(base.size()), TRUE) != CSTR_EQUAL)
    return false;
  return final.size() == base.size() || base.back() == L'\\' || final[base.size()] == L'\\';
}

bool NotThere(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

}  // namespace

std::optional<Failure> LinkLeadsOut(const std::string& folder, const std::string& output) {
  // A device's name leads to the device: the conversion refuses it by the device rule.
  if (!DeviceNameReason(output, false).empty()) return std::nullopt;
  const std::wstring base = FinalPathOf(Wide(folder));
  if (base.empty()) return Failure{folder, "cannot tell where it leads: " + SystemText(GetLastError())};
  // The output (a link's missing target where the output is such a link, as that is where
  // the file is made), or while it does not exist, the nearest folder above it that does.
  FileError reason;
  std::wstring existing = MissingLinkTargetOf(Wide(output), reason), final;
  if (existing.empty()) return FileFailure(output, reason);
  while ((final = FinalPathOf(existing)).empty()) {
    const DWORD error = GetLastError();
    const auto cut = existing.find_last_of(L"\\/");
    if (!NotThere(error) || cut == std::wstring::npos || cut == 0)
      return Failure{output, "cannot tell where it leads: " + SystemText(error)};
    existing.resize(cut);
  }
  if (!IsBeneath(final, base)) return Failure{output, kLeadsOutReason};
  return std::nullopt;
}
