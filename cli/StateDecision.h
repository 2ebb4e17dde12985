// --check and --to: deciding from the start of a file whether it is plain or encoded, and
// what that means for a conversion to the state asked for. The decision only reads;
// EnDecodeStream (StreamConversion.h) then takes the start it read and the rest.
#pragma once

#include <cstdint>
#include <string>

#include "FileAccess.h"
#include "StreamConversion.h"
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

// The start of a source, read into the process buffer (ProcessBuffer) to decide its state.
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

  // The start that was read, for EnDecodeStream; valid until the process buffer is used
  // for anything else.
  StreamStart Start() const { return start_; }
  // How the start and the rest are streamed: converted or as they are; and, when the start
  // changed nothing, checked to change nothing further on (it cannot speak for the rest).
  StreamMode Mode(StateAction action) const {
    return {action == StateAction::Convert, state_ == TextState::Same};
  }

  // What was done, in the words -v prints.
  static std::string Done(StateAction action, TextState state, TextState target, bool inPlace,
                          bool toStandardOutput);

 private:
  StreamStart start_;
  TextState state_ = TextState::Unsure;
};
