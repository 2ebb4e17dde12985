// --check and --to: deciding from the start of a file whether it is plain or encoded, and
// converting it, copying it or leaving it according to the state asked for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FileAccess.h"
#include "TextState.h"

// The reason given for a file whose state cannot be told.
inline constexpr const char* kCannotTellReason = "cannot tell whether it is plain or encoded";

// What --to asks of one conversion, and what was done (for -v).
struct StateRequest {
  TextState target = TextState::Plain;  // Plain or Encoded
  std::string done;                     // "converted", "already plain, copied", "binary, copied", ...
};

// What a file's state means for a conversion to a target state.
enum class StateAction { Convert, Keep, Refuse };

// The start of a source, read to decide its state; then the rest, streamed after it.
class StateDecision {
 public:
  // Reads the start of source and decides. False when reading fails (source.Error()).
  bool Read(SourceFile& source);

  // The state of the whole source. When nothing in the start would change but more
  // follows, reads the rest to see whether it would (Unsure if so). False when reading
  // fails.
  bool WholeState(SourceFile& source, TextState& state);

  TextState State() const { return state_; }
  StateAction ActionFor(TextState target) const;

  enum class Outcome { Done, SourceFailed, DestinationFailed, CannotTell };
  // Writes the start and then the rest of source to destination, converted or as they
  // are; with no destination, only reads the rest. A kept source whose start changes
  // nothing is checked to change nothing further on (CannotTell otherwise).
  Outcome Finish(SourceFile& source, DestinationFile* destination, bool convert);

  // What was done, in the words -v prints.
  static std::string Done(StateAction action, TextState state, TextState target, bool inPlace,
                          bool toStandardOutput);

 private:
  std::vector<std::uint8_t> start_;
  bool atEnd_ = false;
  TextState state_ = TextState::Unsure;
};
