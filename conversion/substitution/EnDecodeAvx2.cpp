// AVX2 kernel: the SSE2 method on 32 bytes at a time.
#include <immintrin.h>

#include "EnDecodeKernels.h"

namespace {

// Bytes of v in [low, low + count - 1] as 0xFF lanes (see the SSE2 kernel).
__attribute__((target("avx2"))) inline __m256i InRange(__m256i v, int low, int count) {
  // Adding 0x80 - low moves low to -128. For example, with 'a' (0x61) and 26, 'z' becomes 0x99,
  // which is -103, and that is below the threshold of -102.
  const __m256i shifted = _mm256_add_epi8(v, _mm256_set1_epi8(static_cast<char>(0x80 - low)));
  return _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(count - 0x80)), shifted);
}

__attribute__((target("avx2"))) inline __m256i Substitute(__m256i v) {
  const __m256i high = InRange(v, 0xB0, 16);
  const __m256i lower = InRange(v, 0x61, 26);
  const __m256i upper = InRange(v, 0x41, 26);
  // The three ranges do not overlap, so OR-ing the masked constants gives each byte only its own
  // range's constant.
  const __m256i constant = _mm256_or_si256(
      _mm256_or_si256(_mm256_and_si256(high, _mm256_set1_epi8(0x6F)),
                      _mm256_and_si256(lower, _mm256_set1_epi8(static_cast<char>(0xDB)))),
      _mm256_and_si256(upper, _mm256_set1_epi8(static_cast<char>(0x9B))));
  const __m256i mapped = _mm256_or_si256(_mm256_or_si256(high, lower), upper);
  // The blend follows the top bit of each mask byte. Mapped bytes take constant - v (for example,
  // 0xDB - 0x61 = 0x7A turns 'a' into 'z'), and all other bytes keep v.
  return _mm256_blendv_epi8(v, _mm256_sub_epi8(constant, v), mapped);
}

}  // namespace

__attribute__((target("avx2"))) void EnDecodeAvx2(std::uint8_t* buffer, std::size_t length) {
  std::size_t i = 0;
  for (; i + 32 <= length; i += 32) {
    auto* at = reinterpret_cast<__m256i*>(buffer + i);
    _mm256_storeu_si256(at, Substitute(_mm256_loadu_si256(at)));
  }
  // The tail of fewer than 32 bytes goes to the scalar rule.
  EnDecodeScalar(buffer + i, length - i);
}
