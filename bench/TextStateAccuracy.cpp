// Measures the plain/encoded decision on a corpus of plain text files (see
// make-text-corpus): each file is judged as it is and converted, and the outcome counted.
//
//   text-state-accuracy [--list | --scores] FILE...
//
// --list prints every file that was not decided correctly, with its evidence; --scores
// prints the evidence for every file as it is (balance, spread, units, name).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "EnDecode.h"
#include "TextState.h"

namespace {

struct Tally {
  long correct = 0;
  long unsure = 0;
  long wrong = 0;
  long total() const { return correct + unsure + wrong; }
};

void Judge(const std::string& name, const char* form, const std::vector<std::uint8_t>& bytes,
           TextState expected, bool list, Tally& tally) {
  const TextState state = DetectState(bytes.data(), bytes.size());
  if (state == expected) {
    ++tally.correct;
    return;
  }
  ++(state == TextState::Unsure ? tally.unsure : tally.wrong);
  if (list) {
    const StateEvidence evidence = WeighStates(bytes.data(), bytes.size());
    std::printf("%s %s (%s): %s  balance %.1f bits, spread %.1f, units %zu\n",
                state == TextState::Unsure ? "UNSURE" : "WRONG ", name.c_str(), form, TextStateName(state),
                evidence.balanceBits, evidence.spreadBits, evidence.units);
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool list = false;
  bool scores = false;
  Tally tally;
  long same = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--list") == 0) {
      list = true;
      continue;
    }
    if (std::strcmp(argv[i], "--scores") == 0) {
      scores = true;
      continue;
    }
    std::ifstream in(argv[i], std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    if (!ConversionChangesAnything(bytes.data(), bytes.size())) {
      ++same;
      continue;
    }
    if (scores) {
      const StateEvidence evidence = WeighStates(bytes.data(), bytes.size());
      std::printf("%.1f %.1f %zu %s\n", evidence.balanceBits, evidence.spreadBits, evidence.units, argv[i]);
    }
    Judge(argv[i], "as it is", bytes, TextState::Plain, list, tally);
    EnDecodeBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    Judge(argv[i], "converted", bytes, TextState::Encoded, list, tally);
  }
  std::printf(
      "%ld judged: %ld correct (%.3f %%), %ld unsure, %ld wrong; %ld files that converting leaves alone\n",
      tally.total(), tally.correct, 100.0 * tally.correct / (tally.total() ? tally.total() : 1), tally.unsure,
      tally.wrong, same);
  return tally.wrong == 0 ? 0 : 1;
}
