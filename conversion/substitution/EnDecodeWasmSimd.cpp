// WebAssembly SIMD kernel: 16 bytes at a time, the same range tests as the SSE2 kernel.
// Built only for the web page (emscripten with -msimd128).
#include <wasm_simd128.h>

#include "EnDecodeKernels.h"

namespace {

// Bytes of v in [low, low + count - 1] as 0xFF lanes. Adding 0x80 - low moves the range
// to the bottom of the signed byte range, where one signed compare tests it (an unsigned
// compare costs browsers three instructions on x86).
inline v128_t InRange(v128_t v, int low, int count) {
  const v128_t shifted = wasm_i8x16_add(v, wasm_i8x16_splat(static_cast<std::int8_t>(0x80 - low)));
  return wasm_i8x16_gt(wasm_i8x16_splat(static_cast<std::int8_t>(count - 0x80)), shifted);
}

inline v128_t Substitute(v128_t v) {
  const v128_t high = InRange(v, 0xB0, 16);
  const v128_t lower = InRange(v, 0x61, 26);
  const v128_t upper = InRange(v, 0x41, 26);
  // Each mapped byte becomes its range's constant minus itself.
  const v128_t constant = wasm_v128_or(
      wasm_v128_or(wasm_v128_and(high, wasm_u8x16_splat(0x6F)), wasm_v128_and(lower, wasm_u8x16_splat(0xDB))),
      wasm_v128_and(upper, wasm_u8x16_splat(0x9B)));
  const v128_t mapped = wasm_v128_or(wasm_v128_or(high, lower), upper);
  return wasm_v128_bitselect(wasm_i8x16_sub(constant, v), v, mapped);
}

}  // namespace

void EnDecodeWasmSimd(std::uint8_t* buffer, std::size_t length) {
  std::size_t i = 0;
  // Four vectors a step: fewer loop branches, which the browser's code generator keeps.
  for (; i + 64 <= length; i += 64) {
    auto* at = buffer + i;
    const v128_t a = wasm_v128_load(at), b = wasm_v128_load(at + 16);
    const v128_t c = wasm_v128_load(at + 32), d = wasm_v128_load(at + 48);
    wasm_v128_store(at, Substitute(a));
    wasm_v128_store(at + 16, Substitute(b));
    wasm_v128_store(at + 32, Substitute(c));
    wasm_v128_store(at + 48, Substitute(d));
  }
  for (; i + 16 <= length; i += 16) {
    auto* at = buffer + i;
    wasm_v128_store(at, Substitute(wasm_v128_load(at)));
  }
  EnDecodeScalar(buffer + i, length - i);
}
