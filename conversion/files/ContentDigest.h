// A digest of a file's bytes (64-bit FNV-1a), for telling whether a file read a moment
// ago still holds the same bytes where its time stamps cannot tell.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::uint64_t kDigestStart = 14695981039346656037ull;

// The digest of the bytes so far (kDigestStart for none) followed by count more bytes.
inline std::uint64_t DigestBytes(std::uint64_t digest, const std::uint8_t* data, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) digest = (digest ^ data[i]) * 1099511628211ull;
  return digest;
}
