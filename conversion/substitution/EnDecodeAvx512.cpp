// AVX-512BW kernel: 64 bytes at a time; mask registers let each range write its image
// directly, with no blend.
#include <immintrin.h>

#include "EnDecodeKernels.h"

namespace {

// Replaces bytes of v in [low, low + count - 1] by constant - byte.
__attribute__((target("avx512bw"))) inline __m512i Mirror(__m512i out, __m512i v, int low,
                                                           int count, int constant) {
  const __m512i offset = _mm512_sub_epi8(v, _mm512_set1_epi8(static_cast<char>(low)));
  const __mmask64 inRange = _mm512_cmple_epu8_mask(offset, _mm512_set1_epi8(static_cast<char>(count - 1)));
  return _mm512_mask_sub_epi8(out, inRange, _mm512_set1_epi8(static_cast<char>(constant)), v);
}

__attribute__((target("avx512bw"))) inline __m512i Substitute(__m512i v) {
  __m512i out = Mirror(v, v, 0xB0, 16, 0x6F);
  out = Mirror(out, v, 0x61, 26, 0xDB);
  return Mirror(out, v, 0x41, 26, 0x9B);
}

}  // namespace

__attribute__((target("avx512bw"))) void EnDecodeAvx512(std::uint8_t* buffer, std::size_t length) {
  std::size_t i = 0;
  for (; i + 64 <= length; i += 64) {
    void* at = buffer + i;
    _mm512_storeu_si512(at, Substitute(_mm512_loadu_si512(at)));
  }
  EnDecodeScalar(buffer + i, length - i);
}
