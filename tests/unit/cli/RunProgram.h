// Running the built velmoran-endecode as a child process, its standard streams captured.
// One implementation per platform: RunProgramPosix.cpp, and RunProgramWin32.cpp under
// tests/windows/cli. The program's path comes from the build (VELMORAN_ENDECODE).
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
  int exitCode = -1;
  std::string output;                 // standard output, raw bytes
  std::string errors;                 // standard error
  unsigned long long outputSize = 0;  // bytes written to standard output in all
};

// Runs the program with arguments (UTF-8, without the program's name), feeding input to
// its standard input and closing it, and waits for it to end.
ProgramRun RunEndecode(const std::vector<std::string>& arguments, const std::string& input = {});

// The lines of a text, without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}
