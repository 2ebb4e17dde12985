// The run's own standard output and error, which a walk may find as files: converting one
// would change what the run is still writing to, and lose what it writes after.
#pragma once

#include <optional>
#include <string>

#include "PathIdentity.h"
#include "Report.h"

// Why the file at path (file: its identity) is passed over as the run's own standard
// output or error, or nothing.
std::optional<Failure> OwnStreamSkip(const std::string& path, const std::optional<FileIdentity>& file);
