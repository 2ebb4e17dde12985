#include "StateDecision.h"

#include "ByteBuffer.h"
#include "EnDecode.h"
#include "StreamConversion.h"

namespace {

// Most files are decided from their first 64 KiB; only those that are not are read on,
// up to the limit the decision looks at.
constexpr std::size_t kFirstLook = std::size_t{64} << 10;

}  // namespace

bool StateDecision::Read(SourceFile& source) {
  start_.clear();
  atEnd_ = false;
  for (const std::size_t wanted : {kFirstLook, kStateDetectionLimit}) {
    const std::size_t had = start_.size();
    start_.resize(wanted);
    const std::int64_t got = source.Read(start_.data() + had, static_cast<std::int64_t>(wanted - had));
    if (got < 0) return false;
    start_.resize(had + static_cast<std::size_t>(got));
    atEnd_ = start_.size() < wanted;
    state_ = DetectState(start_.data(), start_.size());
    if (atEnd_ || (state_ != TextState::Unsure && state_ != TextState::Same)) break;
  }
  return true;
}

bool StateDecision::WholeState(SourceFile& source, TextState& state) {
  if (!Read(source)) return false;
  state = state_;
  if (state_ != TextState::Same || atEnd_) return true;
  switch (Finish(source, nullptr, false)) {
    case Outcome::SourceFailed:
      return false;
    case Outcome::CannotTell:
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

StateDecision::Outcome StateDecision::Finish(SourceFile& source, DestinationFile* destination, bool convert) {
  // The start changed nothing but cannot speak for what follows.
  const bool checkRest = state_ == TextState::Same;
  // The start first, then the rest in the process's own buffer, as a plain conversion reads it.
  std::uint8_t* chunk = start_.data();
  std::size_t size = start_.size();
  bool atEnd = atEnd_;
  for (;;) {
    if (checkRest && ConversionChangesAnything(chunk, size)) return Outcome::CannotTell;
    if (convert) EnDecodeBuffer(chunk, static_cast<std::int32_t>(size));
    if (destination && size > 0 && !destination->Write(chunk, static_cast<std::int64_t>(size)))
      return Outcome::DestinationFailed;
    if (atEnd) return Outcome::Done;
    chunk = ProcessBuffer(kStreamChunk);
    const std::int64_t got = source.Read(chunk, kStreamChunk);
    if (got < 0) return Outcome::SourceFailed;
    size = static_cast<std::size_t>(got);
    // A short read is the end of the data (SourceFile::Read).
    atEnd = got < kStreamChunk;
  }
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
