// The desktop tool's conversion (ConvertWholeFile, beneath EnDecodeFile) on a 256 MiB file against a
// plain copy that reads it whole into the same kind of buffer, writes it and flushes it to disk
// in the same way.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

#include "CopyWithFsync.h"
#include "FileConversion.h"

namespace {

constexpr std::size_t kFileSize = 256 << 20;

struct Files {
  std::filesystem::path source, destination;
  Files() {
    const auto folder = std::filesystem::current_path();
    source = folder / "velmoran-bench-source";
    destination = folder / "velmoran-bench-destination";
    std::vector<char> bytes(kFileSize);
    std::mt19937 engine(2);
    for (auto& byte : bytes) byte = static_cast<char>(engine());
    std::FILE* file = std::fopen(source.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  ~Files() {
    std::filesystem::remove(source);
    std::filesystem::remove(destination);
  }
};

bool CopyWithFsync(const Files& files) {
  return ::CopyWithFsync(files.source.string(), files.destination.string());
}

bool Convert(const Files& files) {
  return ConvertWholeFile(files.source, files.destination).outcome == ConversionOutcome::Succeeded;
}

// The first 256 MiB that a process touches costs it up to a second in page faults on this
// kind of machine, whichever of the two runs first; one untimed run of each keeps that out
// of both figures.
const Files& WarmFiles() {
  static Files files;
  static const bool warm = (Convert(files), CopyWithFsync(files), true);
  (void)warm;
  return files;
}

void BM_EnDecodeFile(benchmark::State& state) {
  const Files& files = WarmFiles();
  for (auto _ : state) {
    if (!Convert(files)) state.SkipWithError("conversion failed");
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

void BM_CopyWithFsync(benchmark::State& state) {
  const Files& files = WarmFiles();
  for (auto _ : state) {
    if (!CopyWithFsync(files)) state.SkipWithError("copy failed");
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

}  // namespace

BENCHMARK(BM_EnDecodeFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyWithFsync)->Unit(benchmark::kMillisecond)->UseRealTime();
