// The substitution kernels against a 256-entry table and memcpy, on a buffer that fits
// the caches (64 KiB) and one that does not (256 MiB).
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "EnDecode.h"
#include "EnDecodeKernels.h"

namespace {

// 64 << 10 is 65536 bytes and 256 << 20 is 268435456; both fit the int32_t that EnDecodeBuffer
// takes.
constexpr std::int64_t kSmall = 64 << 10;
constexpr std::int64_t kLarge = 256 << 20;

std::vector<std::uint8_t> RandomText(std::int64_t size) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  // A fixed seed gives every benchmark and every run the same bytes.
  std::mt19937 engine(1);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(engine());
  return bytes;
}

// Throughput is iterations times buffer size, so every row reads as bytes per second.
void Finish(benchmark::State& state, std::int64_t size) {
  state.SetBytesProcessed(state.iterations() * size);
}

void BM_EnDecodeBuffer(benchmark::State& state) {
  auto bytes = RandomText(state.range(0));
  for (auto _ : state) {
    EnDecodeBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    // Without it the compiler could drop stores to bytes that nothing reads afterwards.
    benchmark::ClobberMemory();
  }
  Finish(state, state.range(0));
}

void BM_Kernel(benchmark::State& state, const EnDecodeKernel& kernel) {
  // A kernel the processor cannot run is still listed, marked with the error, rather than left
  // out.
  if (!kernel.supported()) {
    state.SkipWithError("not supported by this processor");
    return;
  }
  auto bytes = RandomText(state.range(0));
  for (auto _ : state) {
    kernel.run(bytes.data(), bytes.size());
    benchmark::ClobberMemory();
  }
  Finish(state, state.range(0));
}

// What a straightforward implementation would do: look every byte up.
void BM_Table(benchmark::State& state) {
  // Built once, outside the timed loop, from EnDecodeByte for all 256 values, so only the lookups
  // are timed.
  std::array<std::uint8_t, 256> table;
  for (int value = 0; value < 256; ++value) table[value] = EnDecodeByte(static_cast<std::uint8_t>(value));
  auto bytes = RandomText(state.range(0));
  for (auto _ : state) {
    for (auto& byte : bytes) byte = table[byte];
    benchmark::ClobberMemory();
  }
  Finish(state, state.range(0));
}

void BM_Memcpy(benchmark::State& state) {
  const auto source = RandomText(state.range(0));
  std::vector<std::uint8_t> destination(source.size());
  for (auto _ : state) {
    std::memcpy(destination.data(), source.data(), source.size());
    benchmark::ClobberMemory();
  }
  Finish(state, state.range(0));
}

// Runs during static initialisation, before main, registering each kernel as BM_Kernel/<name> at
// both sizes; the int exists only to run it.
const int kRegistered = [] {
  for (const auto& kernel : EnDecodeKernels())
    benchmark::RegisterBenchmark((std::string("BM_Kernel/") + kernel.name).c_str(), BM_Kernel, kernel)
        ->Arg(kSmall)
        ->Arg(kLarge);
  return 0;
}();

}  // namespace

BENCHMARK(BM_EnDecodeBuffer)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(BM_Table)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(BM_Memcpy)->Arg(kSmall)->Arg(kLarge);
