// Opening the source of a conversion or a check: a file found open by a walk, standard
// input, or a path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "FileAccess.h"
#include "Report.h"

// A source the caller has opened already (a walk's FoundFile): its descriptor (a HANDLE
// on Windows), -1 for none, its size when known, -1 otherwise, and what it was when opened.
struct OpenedSource {
  std::intptr_t handle = -1;
  std::int64_t size = -1;
  std::optional<FileVersion> version;
};

// Opens path into source: the file opened already (opened.handle, which source then owns
// and closes), standard input ("-", refused when it was closed at the start), or the file
// at path. Nothing, or why not.
std::optional<Failure> OpenSource(const std::string& path, const OpenedSource& opened, SourceFile& source);
