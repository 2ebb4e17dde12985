// What the desktop tool tells the user about a conversion: one text per outcome, exactly
// as the user sees it, shown once the conversion has closed every file.
#pragma once

#include <functional>
#include <string>

#include "FileConversion.h"

// Shows one text to the user and returns once the user has dismissed it.
using MessageOperation = std::function<void(const std::string&)>;

inline constexpr const char* kSourceNotOpenedText = "Cannot Open Source files";
inline constexpr const char* kCannotWriteText = "Cannot write file..";
inline constexpr const char* kSucceededText = "En/Decoding Succesful..";

const char* OutcomeText(ConversionOutcome outcome);

// Converts source into destination (EnDecodeFile), then calls showMessage exactly once,
// with the outcome's text, and returns the outcome.
ConversionOutcome EnDecodeFileAndTell(const std::string& source, const std::string& destination,
                                      const MessageOperation& showMessage);
