// Converting one file into another: the work behind the desktop tool's start button.
#pragma once

#include <string>

enum class ConversionOutcome { SourceNotOpened, DestinationNotOpened, ShortWrite, Succeeded };

// Reads the whole of source, substitutes every byte and writes the result to destination,
// which is replaced only once the new content is on disk (source and destination may be
// the same file). Returns the outcome once all files are closed. Paths are UTF-8.
ConversionOutcome EnDecodeFile(const std::string& source, const std::string& destination);
