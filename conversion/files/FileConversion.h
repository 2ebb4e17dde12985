// Converting one file into another: the work behind the desktop tool's start button.
#pragma once

#include <functional>
#include <string>

enum class ConversionOutcome { SourceNotOpened, DestinationNotOpened, ShortWrite, Succeeded };

// Shows one text to the user and returns once the user has dismissed it.
using MessageOperation = std::function<void(const std::string&)>;

// The texts shown for each outcome, exactly as the user sees them.
inline constexpr const char* kSourceNotOpenedText = "Cannot Open Source files";
inline constexpr const char* kCannotWriteText = "Cannot write file..";
inline constexpr const char* kSucceededText = "En/Decoding Succesful..";

const char* OutcomeText(ConversionOutcome outcome);

// Reads the whole of source, substitutes every byte and writes the result to destination,
// which is replaced only once the new content is on disk (source and destination may be
// the same file). Calls showMessage exactly once, with the outcome's text, after all
// files are closed, and returns the outcome. Paths are UTF-8.
ConversionOutcome EnDecodeFile(const std::string& source, const std::string& destination,
                               const MessageOperation& showMessage);
