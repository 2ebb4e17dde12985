// The model of natural text that tells a plain file from an encoded one: how unlikely
// each Hangul syllable and each English letter pair is. The tables are made offline by
// tools/gen-text-model from Debian's word lists and committed as TextModelTables.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

// Costs are -log2(probability) in eighths of a bit.
inline constexpr int kCostUnitsPerBit = 8;

// Hangul syllables by their code page 949 byte pair: lead 0x81..0xFE, trail 0x41..0xFE.
// 0 marks a pair that is not a Hangul syllable.
inline constexpr unsigned kCp949LeadFirst = 0x81;
inline constexpr unsigned kCp949TrailFirst = 0x41;
inline constexpr std::size_t kCp949LeadCount = 0xFE - 0x81 + 1;
inline constexpr std::size_t kCp949TrailCount = 0xFE - 0x41 + 1;
extern const std::uint8_t kCp949SyllableCost[kCp949LeadCount * kCp949TrailCount];

// The same syllables by Unicode code point, from U+AC00.
inline constexpr std::uint32_t kUnicodeSyllableFirst = 0xAC00;
inline constexpr std::size_t kUnicodeSyllableCount = 11172;
extern const std::uint8_t kUnicodeSyllableCost[kUnicodeSyllableCount];

// English letters, case folded, as 0..25, and 26 for anything else. The cost of a letter
// given the one before it is kLetterPairCost[before * 27 + letter].
inline constexpr int kNotALetter = 26;
extern const std::uint8_t kLetterPairCost[27 * 27];
