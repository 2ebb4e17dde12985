// Converting one file into another: the work behind the desktop tool's start button.
#pragma once

#include <functional>
#include <string>

#include "FileError.h"

// How one conversion ended, and the text the user is shown for each outcome, exactly as
// the desktop tool shows it. The two failures at the destination share one text: nothing
// on the screen tells them apart.
enum class ConversionOutcome { SourceNotOpened, DestinationNotOpened, ShortWrite, Succeeded };
inline constexpr const char* kSourceNotOpenedText = "Cannot Open Source files";
inline constexpr const char* kDestinationNotOpenedText = "Cannot write file..";
inline constexpr const char* kShortWriteText = "Cannot write file..";
inline constexpr const char* kSucceededText = "En/Decoding Succesful..";

const char* OutcomeText(ConversionOutcome outcome);

// Shows one text to the user and returns once the user has dismissed it (the desktop
// framework's ShowMessage).
using MessageOperation = std::function<void(const std::string&)>;

// Reads the whole of source, substitutes every byte and writes the result to destination,
// which is replaced only once the new content is on disk. Source and destination may be
// the same file under any two names (a link, a short name, another drive letter, "." or
// ".."): it is then replaced only while it is still what was read. Once every file is
// closed, calls showMessage exactly once with the outcome's text, and returns the outcome.
// Paths are UTF-8.
ConversionOutcome EnDecodeFile(const std::string& source, const std::string& destination,
                               const MessageOperation& showMessage);

// The conversion beneath EnDecodeFile, which shows nothing: its outcome and, for a
// failure, why (for callers that put it in their own words).
struct ConversionResult {
  ConversionOutcome outcome;
  FileError error;  // nothing when it succeeded
};
ConversionResult ConvertWholeFile(const std::string& source, const std::string& destination);
