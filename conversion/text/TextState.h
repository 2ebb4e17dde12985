// Which way a text file is going: plain (natural text as it is), encoded (natural text
// once converted), the same in both states, or too little evidence to tell; or not text
// at all (binary: a program, an image, an archive).
#pragma once

#include <cstddef>
#include <cstdint>

enum class TextState { Plain, Encoded, Same, Unsure, Binary };

// The decision reads at most this many bytes from the start of the data.
inline constexpr std::size_t kStateDetectionLimit = std::size_t{1} << 20;

// How the data and its converted form compare under the model of natural text.
struct StateEvidence {
  double balanceBits = 0;  // log2 of (likelihood as it is) / (likelihood converted)
  double spreadBits = 0;   // the square root of the summed squares of the per-unit terms
  std::size_t units = 0;   // the syllables and letter pairs that weighed in
  bool changes = false;    // converting would change some byte of what was read
};

StateEvidence WeighStates(const std::uint8_t* data, std::size_t size);

// Decides from at most the first kStateDetectionLimit bytes. Binary comes first: data
// that is not text (BinaryData.h) is Binary whatever converting would do. Same means no
// byte of them would change; a caller with more data after them must look at the rest
// itself.
TextState DetectState(const std::uint8_t* data, std::size_t size);

// "plain", "encoded", "same", "unsure" or "binary".
const char* TextStateName(TextState state);
