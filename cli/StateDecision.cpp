#include "StateDecision.h"

#include <algorithm>

#include "ByteBuffer.h"

namespace {

// Most files are decided from their first 64 KiB; only those that are not are read on,
// up to the limit the decision looks at.
constexpr std::size_t kFirstLook = std::size_t{64} << 10;
static_assert(kStateDetectionLimit <= kStreamChunk, "the start must fit the stream's buffer");

}  // namespace

bool StateDecision::Read(SourceFile& source) {
  // The buffer a plain conversion reads this source in (StreamPiece: a small file whole),
  // which the stream goes on in: the start is read once, and never copied.
  const auto capacity = static_cast<std::size_t>(StreamPiece(source.Size()));
  start_ = {ProcessBuffer(static_cast<std::int64_t>(capacity)), 0, false};
  for (std::size_t wanted : {kFirstLook, kStateDetectionLimit}) {
    wanted = std::min(wanted, capacity);
    const std::int64_t got =
        source.Read(start_.data + start_.size, static_cast<std::int64_t>(wanted - start_.size));
    if (got < 0) return false;
    start_.size += static_cast<std::size_t>(got);
    start_.atEnd = start_.size < wanted;
    state_ = DetectState(start_.data, start_.size);
    if (start_.atEnd || (state_ != TextState::Unsure && state_ != TextState::Same)) break;
  }
  return true;
}

bool StateDecision::WholeState(SourceFile& source, TextState& state) {
  if (!Read(source)) return false;
  state = state_;
  if (state_ != TextState::Same || start_.atEnd) return true;
  switch (EnDecodeStream(source, nullptr, start_, Mode(StateAction::Keep))) {
    case StreamFailure::Source:
      return false;
    case StreamFailure::Changes:
      state = TextState::Unsure;
      return true;
    default:
      return true;
  }
}

StateAction StateDecision::ActionFor(TextState target) const {
  if (state_ == TextState::Unsure) return StateAction::Refuse;
  // A binary file (a program, a font) is never text to convert.
  if (state_ == TextState::Same || state_ == TextState::Binary || state_ == target) return StateAction::Keep;
  return StateAction::Convert;
}

std::string StateDecision::Done(StateAction action, TextState state, TextState target, bool inPlace,
                                bool toStandardOutput) {
  if (action == StateAction::Convert) return "converted";
  const std::string why = state == TextState::Same     ? "the same in both states"
                          : state == TextState::Binary ? "binary"
                                                       : std::string("already ") + TextStateName(target);
  if (inPlace) return why + ", left as it is";
  return why + (toStandardOutput ? ", passed through" : ", copied");
}
