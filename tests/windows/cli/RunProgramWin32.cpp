// Runs velmoran-endecode.exe with CreateProcessW, its standard streams on pipes.
#include "RunProgramWin32.h"

#include <windows.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "RunProgram.h"
#include "WindowsText.h"

namespace {

// The build names the program by its Linux path; under Wine that is on drive Z:.
std::wstring ProgramPath() {
  // A leading '/' marks a Linux path, so "/build/velmoran-endecode.exe" becomes
  // "Z:\build\velmoran-endecode.exe" once the slashes are turned.
  std::wstring path = Wide(VELMORAN_ENDECODE);
  if (!path.empty() && path[0] == L'/') path = L"Z:" + path;
  for (auto& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

// One argument quoted so that CommandLineToArgvW gives it back unchanged.
std::wstring Quoted(const std::wstring& argument) {
  // Backslashes are counted and held until the next other character: before a quote they are
  // doubled plus one, otherwise written as they are, and at the end doubled because the closing
  // quote follows; so `out\` becomes `"out\\"` and `a\"b` becomes `"a\\\"b"`.
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

struct Pipe {
  HANDLE read = nullptr, write = nullptr;
  // The child's end is inheritable, ours is not.
  explicit Pipe(bool childReads) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (!CreatePipe(&read, &write, &inherit, 0)) throw std::runtime_error("CreatePipe failed");
    // The child inherits every inheritable handle, so our end must not be one: a child holding the
    // write end of its own input pipe would never see end of input.
    SetHandleInformation(childReads ? write : read, HANDLE_FLAG_INHERIT, 0);
  }
};

// Nulling the handle makes a second call do nothing.
void CloseEnd(HANDLE& handle) {
  if (handle) CloseHandle(handle);
  handle = nullptr;
}

void Drain(HANDLE handle, std::string& text) {
  char chunk[1 << 16];
  DWORD got = 0;
  while (ReadFile(handle, chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
}

// Starts the program with arguments and the given standard handles (inheritable);
// returns its process handle.
HANDLE StartEndecode(const std::vector<std::string>& arguments, HANDLE input, HANDLE output, HANDLE error) {
  const std::wstring program = ProgramPath();
  std::wstring commandLine = Quoted(program);
  for (const auto& argument : arguments) commandLine += L" " + Quoted(Wide(argument));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = error;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, hence the mutable buffer from data().
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &process))
    throw std::runtime_error("cannot start velmoran-endecode.exe: error " + std::to_string(GetLastError()));
  CloseHandle(process.hThread);
  return process.hProcess;
}

int ExitCodeOf(HANDLE process) {
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return static_cast<int>(code);
}

}  // namespace

ProgramRun RunEndecode(const std::vector<std::string>& arguments, const std::string& input) {
  Pipe in(true), out(false), err(false);
  const HANDLE process = StartEndecode(arguments, in.read, out.write, err.write);
  // Our copies of the child's ends must go, or out.read and err.read would never reach end of
  // file.
  CloseEnd(in.read);
  CloseEnd(out.write);
  CloseEnd(err.write);

  ProgramRun run;
  // Input, output and errors are served at once, since any full pipe would block the child;
  // closing in.write gives it end of input.
  std::thread feeder([&] {
    std::size_t done = 0;
    while (done < input.size()) {
      const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(input.size() - done, 1 << 20));
      DWORD put = 0;
      if (!WriteFile(in.write, input.data() + done, ask, &put, nullptr) || put == 0) break;
      done += put;
    }
    CloseEnd(in.write);
  });
  std::thread errorReader([&] { Drain(err.read, run.errors); });
  Drain(out.read, run.output);
  feeder.join();
  errorReader.join();
  CloseEnd(out.read);
  CloseEnd(err.read);
  run.outputSize = run.output.size();
  run.exitCode = ExitCodeOf(process);
  return run;
}

ProgramRun RunEndecodeOn(const std::vector<std::string>& arguments, HANDLE input, HANDLE output) {
  // Inheritable so that CreateProcessW passes them on; the caller's handles are neither read nor
  // closed here.
  SetHandleInformation(input, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  SetHandleInformation(output, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  Pipe err(false);
  const HANDLE process = StartEndecode(arguments, input, output, err.write);
  CloseEnd(err.write);
  ProgramRun run;
  Drain(err.read, run.errors);
  CloseEnd(err.read);
  run.exitCode = ExitCodeOf(process);
  return run;
}
