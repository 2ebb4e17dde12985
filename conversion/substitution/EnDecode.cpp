/*
 * Picks once which compiled kernel applies the byte substitution, and then runs it on buffers. The
 * scalar kernel is in every build and its check always succeeds, so there is always a kernel to
 * fall back on.
 */
#include "EnDecode.h"

#include <algorithm>

#include "EnDecodeKernels.h"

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

// The order matters: ChosenEnDecodeKernel takes the last supported entry, so the entries must go
// from narrowest to widest.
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
  // The kernel is looked up on the first call and kept, so later calls skip the scan.
  static const auto run = ChosenEnDecodeKernel().run;
  // A length of zero or less returns here, so a negative int32 is never cast to a huge size_t.
  if (length > 0) run(buffer, static_cast<std::size_t>(length));
}

bool ConversionChangesAnything(const std::uint8_t* data, std::size_t size) {
  return std::any_of(data, data + size, EnDecodeChanges);
}
