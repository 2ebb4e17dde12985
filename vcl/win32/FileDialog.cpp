// TOpenDialog and TSaveDialog: the system's explorer-style dialogs through the wide API.
#include <vector>

#include "Rules.h"
#include "Text.h"
#include "Win32.h"

#include <commdlg.h>

namespace {

DWORD FlagsOf(const TOpenOptions& options) {
  DWORD flags = OFN_EXPLORER;
  if (options.count(TOpenOption::ofHideReadOnly)) flags |= OFN_HIDEREADONLY;
  if (options.count(TOpenOption::ofAllowMultiSelect)) flags |= OFN_ALLOWMULTISELECT;
  if (options.count(TOpenOption::ofFileMustExist)) flags |= OFN_FILEMUSTEXIST;
  if (options.count(TOpenOption::ofEnableSizing)) flags |= OFN_ENABLESIZING;
  if (options.count(TOpenOption::ofOverwritePrompt)) flags |= OFN_OVERWRITEPROMPT;
  return flags;
}

}  // namespace

// The name box shows the name last confirmed, cut to the buffer. A cancel and a failure
// (names that do not fit the buffer, for one) both return false and keep FileName.
bool TOpenDialog::Execute() {
  using namespace vcl::win32;
  std::vector<wchar_t> buffer(static_cast<std::size_t>(NameBufferSize()), L'\0');
  const std::u16string kept = vcl::NameForBuffer(vcl::Utf8ToUtf16Lenient(FileName), buffer.size());
  std::copy(kept.begin(), kept.end(), buffer.begin());

  OPENFILENAMEW request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = ModalOwner();
  request.lpstrFile = buffer.data();
  request.nMaxFile = static_cast<DWORD>(buffer.size());
  request.Flags = FlagsOf(Options);
  const BOOL confirmed = IsSaveDialog() ? GetSaveFileNameW(&request) : GetOpenFileNameW(&request);
  if (!confirmed) return false;

  const std::u16string_view returned(reinterpret_cast<const char16_t*>(buffer.data()), buffer.size());
  // Only a multiple selection separates the folder from the names; otherwise the buffer
  // may still hold the rest of the longer name it was given after the first zero.
  const std::u16string name = Options.count(TOpenOption::ofAllowMultiSelect)
                                  ? vcl::SelectedFileName(returned)
                                  : std::u16string(returned.substr(0, returned.find(u'\0')));
  FileName = vcl::Utf16ToUtf8Lenient(name);
  return true;
}
