#include "TextState.h"

#include <algorithm>
#include <cmath>

#include "BinaryData.h"
#include "EnDecode.h"
#include "TextModelTables.h"

// Exactly one of the two byte strings, the data and its converted form, is natural text.
// Each syllable and letter pair weighs in with the difference of its cost in the two
// forms; the sum is the log-likelihood ratio. A state is decided only when the ratio is
// large and, measured against the spread of the terms, clearly away from chance.
//
// Both forms split into the same characters: the substitution keeps every byte in its
// class (letter, lead byte, trail byte, UTF-8 continuation), so one parse serves both.

namespace {

// A decision needs this many bits of evidence in all, this many standard deviations, and
// this much on average from each syllable or letter pair: text with no language in it
// (numbers written in letters, random bytes) drifts far over a long file, but never by
// much per unit.
constexpr double kMarginBits = 16;
constexpr double kMarginDeviations = 2;
constexpr double kMarginBitsPerUnit = 1;
// Reading stops early once the evidence is well past the margin; checked every block.
constexpr double kEarlyStopBits = 64;
constexpr double kEarlyStopDeviations = 6;
constexpr std::size_t kBlockSize = 4096;
// One odd syllable (a name, a rare word) must not outweigh a sentence.
constexpr int kTermLimit = 12 * kCostUnitsPerBit;

constexpr int LetterOf(std::uint8_t value) {
  const unsigned folded = value | 0x20u;
  return folded >= 'a' && folded <= 'z' ? static_cast<int>(folded - 'a') : kNotALetter;
}

constexpr int MirrorLetter(int letter) { return letter == kNotALetter ? letter : 25 - letter; }

class Scale {
 public:
  void Add(int plainCost, int convertedCost) {
    const int term = std::clamp(convertedCost - plainCost, -kTermLimit, kTermLimit);
    sum_ += term;
    squares_ += static_cast<std::int64_t>(term) * term;
    ++units_;
  }

  void AddLetter(int before, int letter) {
    if (before == kNotALetter && letter == kNotALetter) return;
    Add(kLetterPairCost[before * 27 + letter],
        kLetterPairCost[MirrorLetter(before) * 27 + MirrorLetter(letter)]);
  }

  void AddSyllable(int cost, int convertedCost) {
    if (cost != 0 && convertedCost != 0 && cost != convertedCost) Add(cost, convertedCost);
  }

  double BalanceBits() const { return static_cast<double>(sum_) / kCostUnitsPerBit; }
  double SpreadBits() const { return std::sqrt(static_cast<double>(squares_)) / kCostUnitsPerBit; }
  std::size_t Units() const { return units_; }

 private:
  std::int64_t sum_ = 0;
  std::int64_t squares_ = 0;
  std::size_t units_ = 0;
};

TextState Decide(const StateEvidence& evidence, double marginBits, double marginDeviations) {
  const double strength = std::abs(evidence.balanceBits);
  if (strength < marginBits || strength < marginDeviations * evidence.spreadBits ||
      strength < kMarginBitsPerUnit * static_cast<double>(evidence.units))
    return TextState::Unsure;
  return evidence.balanceBits > 0 ? TextState::Plain : TextState::Encoded;
}

bool WellDecided(const Scale& scale) {
  const StateEvidence evidence{scale.BalanceBits(), scale.SpreadBits(), scale.Units(), true};
  return Decide(evidence, kEarlyStopBits, kEarlyStopDeviations) != TextState::Unsure;
}

int Cp949Cost(std::uint8_t lead, std::uint8_t trail) {
  return kCp949SyllableCost[(lead - kCp949LeadFirst) * kCp949TrailCount + (trail - kCp949TrailFirst)];
}

int UnicodeCost(std::uint32_t codePoint) {
  const std::uint32_t index = codePoint - kUnicodeSyllableFirst;
  return index < kUnicodeSyllableCount ? kUnicodeSyllableCost[index] : 0;
}

// Weighs text read as code page 949: a byte 0x81..0xFE followed by 0x41..0xFE is one
// double-byte character.
StateEvidence WeighCp949(const std::uint8_t* data, std::size_t size, bool stopEarly) {
  Scale scale;
  bool changes = false;
  int before = kNotALetter;
  std::size_t nextCheck = kBlockSize;
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t byte = data[i];
    changes = changes || EnDecodeChanges(byte);
    if (byte < 0x80) {
      const int letter = LetterOf(byte);
      scale.AddLetter(before, letter);
      before = letter;
      ++i;
    } else if (byte >= 0x81 && byte <= 0xFE && i + 1 < size && data[i + 1] >= 0x41 && data[i + 1] <= 0xFE) {
      const std::uint8_t trail = data[i + 1];
      changes = changes || EnDecodeChanges(trail);
      scale.AddLetter(before, kNotALetter);
      before = kNotALetter;
      scale.AddSyllable(Cp949Cost(byte, trail), Cp949Cost(EnDecodeByte(byte), EnDecodeByte(trail)));
      i += 2;
    } else {
      scale.AddLetter(before, kNotALetter);
      before = kNotALetter;
      ++i;
    }
    if (stopEarly && i >= nextCheck) {
      if (WellDecided(scale)) return {scale.BalanceBits(), scale.SpreadBits(), scale.Units(), true};
      nextCheck += kBlockSize;
    }
  }
  scale.AddLetter(before, kNotALetter);
  return {scale.BalanceBits(), scale.SpreadBits(), scale.Units(), changes};
}

// The length of the UTF-8 sequence a lead byte starts, 0 for a byte that cannot start one.
int Utf8Length(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The code point of the UTF-8 sequence of length bytes at data, as it is and converted
// (the lead byte of a longer sequence is never changed). False if a continuation byte is
// not one; changes is set if converting changes one.
inline bool DecodeUtf8(const std::uint8_t* data, int length, std::uint32_t& codePoint,
                       std::uint32_t& converted, bool& changes) {
  codePoint = converted = data[0] & (0x7Fu >> length);
  for (int k = 1; k < length; ++k) {
    const std::uint8_t next = data[k];
    if ((next & 0xC0) != 0x80) return false;
    changes = changes || EnDecodeChanges(next);
    codePoint = (codePoint << 6) | (next & 0x3Fu);
    converted = (converted << 6) | (EnDecodeByte(next) & 0x3Fu);
  }
  return true;
}

// Weighs text read as UTF-8. Returns false at the first byte that is not UTF-8; a
// sequence cut off by the end of the data ends it.
bool WeighUtf8(const std::uint8_t* data, std::size_t size, bool stopEarly, StateEvidence& evidence) {
  Scale scale;
  bool changes = false;
  int before = kNotALetter;
  std::size_t nextCheck = kBlockSize;
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t byte = data[i];
    const int length = Utf8Length(byte);
    if (length == 0) return false;
    if (length == 1) {
      changes = changes || EnDecodeChanges(byte);
      const int letter = LetterOf(byte);
      scale.AddLetter(before, letter);
      before = letter;
      ++i;
    } else {
      if (i + length > size) break;
      std::uint32_t codePoint, converted;
      if (!DecodeUtf8(data + i, length, codePoint, converted, changes)) return false;
      scale.AddLetter(before, kNotALetter);
      before = kNotALetter;
      scale.AddSyllable(UnicodeCost(codePoint), UnicodeCost(converted));
      i += length;
    }
    if (stopEarly && i >= nextCheck) {
      if (WellDecided(scale)) {
        evidence = {scale.BalanceBits(), scale.SpreadBits(), scale.Units(), true};
        return true;
      }
      nextCheck += kBlockSize;
    }
  }
  scale.AddLetter(before, kNotALetter);
  evidence = {scale.BalanceBits(), scale.SpreadBits(), scale.Units(), changes};
  return true;
}

// UTF-8 when the data reads as UTF-8, code page 949 otherwise.
StateEvidence Weigh(const std::uint8_t* data, std::size_t size, bool stopEarly) {
  size = std::min(size, kStateDetectionLimit);
  StateEvidence evidence;
  if (WeighUtf8(data, size, stopEarly, evidence)) return evidence;
  return WeighCp949(data, size, stopEarly);
}

}  // namespace

StateEvidence WeighStates(const std::uint8_t* data, std::size_t size) { return Weigh(data, size, false); }

TextState DetectState(const std::uint8_t* data, std::size_t size) {
  if (IsBinaryData(data, std::min(size, kStateDetectionLimit))) return TextState::Binary;
  const StateEvidence evidence = Weigh(data, size, true);
  if (!evidence.changes) return TextState::Same;
  return Decide(evidence, kMarginBits, kMarginDeviations);
}

const char* TextStateName(TextState state) {
  switch (state) {
    case TextState::Plain:
      return "plain";
    case TextState::Encoded:
      return "encoded";
    case TextState::Same:
      return "same";
    case TextState::Binary:
      return "binary";
    case TextState::Unsure:
      break;
  }
  return "unsure";
}
