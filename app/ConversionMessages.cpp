/*
 * Turns each conversion outcome into the text the user sees, and runs one conversion then shows
 * that text exactly once; failing to open the destination and a short write share one text.
 */
#include "ConversionMessages.h"

const char* OutcomeText(ConversionOutcome outcome) {
  switch (outcome) {
    case ConversionOutcome::SourceNotOpened:
      return kSourceNotOpenedText;
    case ConversionOutcome::DestinationNotOpened:
    case ConversionOutcome::ShortWrite:
      return kCannotWriteText;
    case ConversionOutcome::Succeeded:
      return kSucceededText;
  }
  return kCannotWriteText;
}

ConversionOutcome EnDecodeFileAndTell(const std::string& source, const std::string& destination,
                                      const MessageOperation& showMessage) {
  const ConversionOutcome outcome = EnDecodeFile(source, destination);
  showMessage(OutcomeText(outcome));
  return outcome;
}
