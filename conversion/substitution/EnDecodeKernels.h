// The implementations behind EnDecodeBuffer, exposed so that tests and benchmarks can
// check and time each one the processor can run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct EnDecodeKernel {
  const char* name;
  void (*run)(std::uint8_t* buffer, std::size_t length);
  bool (*supported)();
};

// Every kernel compiled into this build, the scalar reference first.
std::span<const EnDecodeKernel> EnDecodeKernels();

// The kernel EnDecodeBuffer uses: the widest one the processor supports.
const EnDecodeKernel& ChosenEnDecodeKernel();

// The byte rule applied one byte at a time; the reference for the vector kernels, which
// also hand it the tail that does not fill a vector.
void EnDecodeScalar(std::uint8_t* buffer, std::size_t length);

#if defined(__x86_64__) || defined(__i386__)
void EnDecodeSse2(std::uint8_t* buffer, std::size_t length);
void EnDecodeAvx2(std::uint8_t* buffer, std::size_t length);
void EnDecodeAvx512(std::uint8_t* buffer, std::size_t length);
#endif

#if defined(__wasm_simd128__)
void EnDecodeWasmSimd(std::uint8_t* buffer, std::size_t length);
#endif
