// SSE2 kernel: 16 bytes at a time. Every x86-64 processor has SSE2, and so does every
// processor the 32-bit release runs on in practice; dispatch still checks.
#include <immintrin.h>

#include "EnDecodeKernels.h"

namespace {

// Bytes of v in [low, low + count - 1] as 0xFF lanes. Adding 0x80 - low moves the range
// to the bottom of the signed byte range, where one signed compare tests it.
__attribute__((target("sse2"))) inline __m128i InRange(__m128i v, int low, int count) {
  const __m128i shifted = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(0x80 - low)));
  return _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(count - 0x80)), shifted);
}

__attribute__((target("sse2"))) inline __m128i Substitute(__m128i v) {
  const __m128i high = InRange(v, 0xB0, 16);
  const __m128i lower = InRange(v, 0x61, 26);
  const __m128i upper = InRange(v, 0x41, 26);
  // Each mapped byte becomes its range's constant minus itself.
  const __m128i constant =
      _mm_or_si128(_mm_or_si128(_mm_and_si128(high, _mm_set1_epi8(0x6F)),
                                _mm_and_si128(lower, _mm_set1_epi8(static_cast<char>(0xDB)))),
                   _mm_and_si128(upper, _mm_set1_epi8(static_cast<char>(0x9B))));
  const __m128i mapped = _mm_or_si128(_mm_or_si128(high, lower), upper);
  const __m128i image = _mm_sub_epi8(constant, v);
  return _mm_or_si128(_mm_and_si128(mapped, image), _mm_andnot_si128(mapped, v));
}

}  // namespace

__attribute__((target("sse2"))) void EnDecodeSse2(std::uint8_t* buffer, std::size_t length) {
  std::size_t i = 0;
  for (; i + 16 <= length; i += 16) {
    auto* at = reinterpret_cast<__m128i*>(buffer + i);
    _mm_storeu_si128(at, Substitute(_mm_loadu_si128(at)));
  }
  EnDecodeScalar(buffer + i, length - i);
}
