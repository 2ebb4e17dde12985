/*
 * Builds and recognises the hidden temporary names: a dot, as much of the base name as fits, a
 * fixed mark, then six random letters or digits. TemporaryName and IsTemporaryNameOf both use
 * KeptLength, so a name is recognised for the same base it was made from. IsTemporaryName checks
 * only the shape, working back from the end of the name.
 */
#include "TemporaryName.h"

#include <random>

namespace {

constexpr const char kMark[] = ".velmoran-";
constexpr std::size_t kMarkLength = sizeof kMark - 1;
constexpr std::size_t kRandomLength = 6;
constexpr const char kRandomCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool IsRandomCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::string RandomPart() {
  // Seeded once per thread and then reused, so each thread draws from its own engine.
  thread_local std::mt19937 engine{std::random_device{}()};
  // sizeof counts the terminating NUL, so the picks run over the 62 characters at indexes 0 to 61.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kRandomCharacters - 2);
  std::string part;
  for (std::size_t i = 0; i < kRandomLength; ++i) part += kRandomCharacters[pick(engine)];
  return part;
}

// How much of baseName a temporary name keeps.
std::size_t KeptLength(const std::string& baseName) {
  // With 255 bytes, a 10-byte mark and 6 random characters, at most 255 - 1 - 10 - 6 = 238 bytes
  // are kept, so the whole name is 1 + 238 + 10 + 6 = 255 bytes.
  std::size_t keep = std::min(baseName.size(), kMaxNameBytes - 1 - kMarkLength - kRandomLength);
  // Never cut a UTF-8 character in two: back up over continuation bytes.
  while (keep > 0 && keep < baseName.size() && (static_cast<unsigned char>(baseName[keep]) & 0xC0) == 0x80)
    --keep;
  return keep;
}

}  // namespace

std::string TemporaryName(const std::string& baseName) {
  std::string name(".");
  name.append(baseName, 0, KeptLength(baseName)).append(kMark).append(RandomPart());
  return name;
}

bool IsTemporaryNameOf(const std::string& temporary, const std::string& baseName) {
  const std::size_t keep = KeptLength(baseName);
  return IsTemporaryName(temporary) && temporary.size() == 1 + keep + kMarkLength + kRandomLength &&
         temporary.compare(1, keep, baseName, 0, keep) == 0;
}

bool IsTemporaryName(const std::string& name) {
  if (name.size() < 1 + kMarkLength + kRandomLength || name[0] != '.') return false;
  // The mark sits just before the random tail. The length check above keeps this index from going
  // below zero.
  const std::size_t mark = name.size() - kRandomLength - kMarkLength;
  if (name.compare(mark, kMarkLength, kMark) != 0) return false;
  for (std::size_t i = mark + kMarkLength; i < name.size(); ++i)
    if (!IsRandomCharacter(name[i])) return false;
  return true;
}
