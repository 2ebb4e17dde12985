// Under Wine only: files that Windows itself cannot make (names holding \ or :, Linux
// symbolic links standing in for Windows links), made from the Linux side. Wine starts a
// Linux program when CreateProcessW is given one, and wine_get_unix_file_name says where a
// Windows path lies on Linux. On Windows these cases cannot arise, and UnderWine() is false.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

#include "TestFiles.h"
#include "WindowsText.h"

namespace unixside {

inline bool UnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The Linux path of a Windows path, as Wine maps it; "" when there is none.
inline std::string UnixPath(const std::filesystem::path& path) {
  using Convert = char*(CDECL*)(const wchar_t*);
  const auto convert =
      reinterpret_cast<Convert>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
  if (!convert) return {};
  char* unix = convert(path.wstring().c_str());
  if (!unix) return {};
  std::string result = unix;
  HeapFree(GetProcessHeap(), 0, unix);
  return result;
}

// Runs a Linux shell script in the Linux folder of folder (which it may write to); its exit
// status, or -1 when it cannot run. Wine gives no handle to a Linux process, so the script
// leaves its status in a file that is waited for.
inline int RunShell(const std::filesystem::path& folder, const std::string& script) {
  const std::filesystem::path file = folder / "unix-side.sh", done = folder / "unix-side.done";
  testfiles::WriteBytes(file, testfiles::TextBytes("(cd '" + UnixPath(folder) + "' || exit 99\n" + script +
                                                   "\n); echo $? >'" + UnixPath(done) + ".part' && mv '" +
                                                   UnixPath(done) + ".part' '" + UnixPath(done) + "'\n"));
  std::wstring commandLine = L"/bin/sh \"" + Wide(UnixPath(file)) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(L"Z:\\bin\\sh", commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.wstring().c_str(), &startup, &process))
    return -1;
  if (process.hThread) CloseHandle(process.hThread);
  if (process.hProcess) CloseHandle(process.hProcess);
  for (int waited = 0; waited < 12000 && !std::filesystem::exists(done); ++waited) Sleep(10);
  const testfiles::Bytes status = testfiles::ReadBytes(done);
  DeleteFileW(file.wstring().c_str());
  DeleteFileW(done.wstring().c_str());
  return status.empty() ? -1 : std::stoi(std::string(status.begin(), status.end()));
}

// Removes the folder's contents from the Linux side on destruction, before the folder's
// own removal: std::filesystem would take an odd name as a path (and remove what it
// names), or walk a Linux link to a folder for ever.
class LinuxCleanup {
 public:
  explicit LinuxCleanup(std::filesystem::path folder) : folder_(std::move(folder)) {}
  ~LinuxCleanup() {
    RunShell(folder_, "find . -mindepth 1 -maxdepth 1 ! -name unix-side.sh -exec rm -rf {} +");
  }
  LinuxCleanup(const LinuxCleanup&) = delete;
  LinuxCleanup& operator=(const LinuxCleanup&) = delete;

 private:
  std::filesystem::path folder_;
};

}  // namespace unixside
