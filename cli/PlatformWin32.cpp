// Windows: the UTF-16 command line and console, turned into UTF-8 for the rest.
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include "Platform.h"
#include "TemporaryCleanup.h"
#include "WindowsPath.h"
#include "WindowsText.h"

// Ctrl-C, Ctrl-Break and closing the console remove the named temporary files first.
void PrepareProcess() { RemoveTemporariesOnConsoleEvents(); }

namespace {

bool Closed(DWORD stream) {
  const HANDLE handle = GetStdHandle(stream);
  return handle == nullptr || handle == INVALID_HANDLE_VALUE;
}

}  // namespace

bool StandardInputClosed() { return Closed(STD_INPUT_HANDLE); }
bool StandardOutputClosed() { return Closed(STD_OUTPUT_HANDLE); }

std::optional<int> DescriptorNamedBy(const std::string&) { return std::nullopt; }

std::string DeviceNameReason(const std::string& path, bool bareAllowed) {
  // "a.txt." would open a.txt: another file than the one named.
  if (!NameEndingInDotOrSpace(path).empty())
    return "the name ends in a dot or a space, which Windows drops; skipped";
  // The system's own rule, which differs between Windows versions.
  using IsDosDeviceName = ULONG(WINAPI*)(PCWSTR);
  static const auto isDevice = reinterpret_cast<IsDosDeviceName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlIsDosDeviceName_U")));
  const std::wstring wide = Wide(path);
  const ULONG found = isDevice && !wide.empty() ? isDevice(wide.c_str()) : 0;
  if (found == 0) return {};
  // The high word is the device name's offset in bytes, the low word its length.
  if (bareAllowed && found == wide.size() * sizeof(wchar_t)) return {};
  const auto slash = wide.find_last_of(L"\\/:");
  return Narrow(slash == std::wstring::npos ? wide : wide.substr(slash + 1)) + " is a device name on Windows";
}

std::vector<std::string> ProgramArguments(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; wide && i < count; ++i) arguments.push_back(Narrow(wide[i]));
  LocalFree(wide);
  return arguments;
}

std::string SystemText(int code) {
  const auto error = static_cast<DWORD>(code);
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::wstring text = length ? std::wstring(message, length) : L"error " + std::to_wstring(error);
  LocalFree(message);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                           text.back() == L'.' || text.back() == L'\t'))
    text.pop_back();
  return Narrow(text);
}

std::string WriteText(TextStream stream, const std::string& text) {
  HANDLE handle = GetStdHandle(stream == TextStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return SystemText(ERROR_INVALID_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    // A console shows UTF-16 whatever its code page; redirected output stays UTF-8.
    const std::wstring wide = Wide(text);
    DWORD written = 0;
    if (!WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr))
      return SystemText(static_cast<int>(GetLastError()));
    return {};
  }
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD put = 0;
    if (!WriteFile(handle, text.data() + done, static_cast<DWORD>(text.size() - done), &put, nullptr) ||
        put == 0)
      return SystemText(static_cast<int>(GetLastError() ? GetLastError() : ERROR_WRITE_FAULT));
    done += put;
  }
  return {};
}
