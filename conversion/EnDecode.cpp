/*
 * Applies the self-inverse byte substitution, either one byte at a time or through a SIMD kernel
 * picked once per process. kKernels lists the kernels from narrowest to widest, each with a
 * support test. ChosenEnDecodeKernel keeps the last kernel whose test passes, and EnDecodeBuffer
 * caches that kernel's run function at its first call.
 */
#include "EnDecode.h"

#include "EnDecodeKernels.h"

std::uint8_t EnDecodeByte(std::uint8_t value) {
  // The result wraps mod 256 and stays within the range: 0x6F - 0xB0 is -0x41, which is 0xBF, and
  // 0xBF maps back to 0xB0.
  if (value > 0xAF && value < 0xC0) return static_cast<std::uint8_t>(0x6F - value);
  // For example 'a' (0x61) becomes 0xDB - 0x61 = 0x7A, which is 'z'.
  if (value >= 0x61 && value <= 0x7A) return static_cast<std::uint8_t>(0xDB - value);
  if (value >= 0x41 && value <= 0x5A) return static_cast<std::uint8_t>(0x9B - value);
  return value;
}

void EnDecodeScalar(std::uint8_t* buffer, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) buffer[i] = EnDecodeByte(buffer[i]);
}

namespace {

bool Always() { return true; }

#if defined(__x86_64__) || defined(__i386__)
bool HasSse2() { return __builtin_cpu_supports("sse2"); }
bool HasAvx2() { return __builtin_cpu_supports("avx2"); }
bool HasAvx512() { return __builtin_cpu_supports("avx512bw"); }
#endif

constexpr EnDecodeKernel kKernels[] = {
    {"scalar", EnDecodeScalar, Always},
#if defined(__x86_64__) || defined(__i386__)
    {"sse2", EnDecodeSse2, HasSse2},
    {"avx2", EnDecodeAvx2, HasAvx2},
    {"avx512bw", EnDecodeAvx512, HasAvx512},
#endif
#if defined(__wasm_simd128__)
    {"wasm-simd128", EnDecodeWasmSimd, Always},
#endif
};

}  // namespace

std::span<const EnDecodeKernel> EnDecodeKernels() { return kKernels; }

// The last supported kernel in the list is the widest.
const EnDecodeKernel& ChosenEnDecodeKernel() {
  static const EnDecodeKernel* const chosen = [] {
    const EnDecodeKernel* best = &kKernels[0];
    for (const auto& kernel : kKernels)
      if (kernel.supported()) best = &kernel;
    return best;
  }();
  return *chosen;
}

void EnDecodeBuffer(std::uint8_t* buffer, std::int32_t length) {
  // Being static, the kernel is looked up only at the first call. A length of zero or less returns
  // without touching buffer.
  static const auto run = ChosenEnDecodeKernel().run;
  if (length > 0) run(buffer, static_cast<std::size_t>(length));
}
