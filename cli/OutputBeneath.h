// Outputs under -o DIR stay beneath DIR, also where a link inside DIR leads elsewhere.
// OutputBeneathPosix.cpp, OutputBeneathWin32.cpp.
#pragma once

#include <optional>
#include <string>

#include "Report.h"

// Why output (DIR joined with a file's name) must not be written, or nothing: on Windows,
// the final path of output, or of the nearest folder above it that exists, lies outside
// DIR's final path (kLeadsOutReason). On POSIX nothing: the output is opened beneath
// DIR's descriptor there.
std::optional<Failure> LinkLeadsOut(const std::string& folder, const std::string& output);
