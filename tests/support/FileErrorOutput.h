// Tests: a FileError (conversion/files/FileError.h) in a failure message, as the number of
// its reason and the system's error number; the converter's own words for it are tested
// through the program (cli/Report.cpp).
#pragma once

#include <ostream>

#include "FileError.h"

inline std::ostream& operator<<(std::ostream& out, const FileError& error) {
  out << "FileError{reason " << static_cast<int>(error.reason) << ", code " << error.code;
  if (!error.detail.empty()) out << ", " << error.detail;
  return out << "}";
}
