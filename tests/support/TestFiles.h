// Files and folders for tests: a private folder removed afterwards, and whole-file
// reads and writes. Paths handed to the program are UTF-8 strings.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace testfiles {

using Bytes = std::vector<std::uint8_t>;

inline std::string Utf8(const std::filesystem::path& path) {
  const auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

inline std::filesystem::path FromUtf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline Bytes ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline Bytes RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 engine(seed);
  Bytes bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(engine());
  return bytes;
}

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = std::filesystem::temp_directory_path() /
            ("velmoran-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / FromUtf8(name); }

  // Names of everything in the folder, to show that no temporary file was left behind.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      names.push_back(Utf8(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
};

// Programs, libraries and fonts on Linux (scripts/install-deps installs their packages),
// each of which was once taken for text.
inline const char* const kMachineBinaries[] = {
    "/usr/bin/ls",
    "/usr/bin/bash",
    "/lib/x86_64-linux-gnu/libc.so.6",
    "/usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll",
    "/usr/i686-w64-mingw32/lib/libwinpthread-1.dll",
    "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/jscript.dll",
    "/usr/share/wine/fonts/courier.ttf",
    "/usr/share/fonts/truetype/nanum/NanumGothic.ttf",
};

// The small real binary files of tests/support/binary-samples (made by its make-samples).
inline const char* const kBinarySamples[] = {"image.png", "photo.jpg",    "sound.wav",
                                             "sound.ogg", "texts.sqlite", "texts.zip",
                                             "text.gz",   "text.xz",      "empty.a"};

#ifdef BINARY_SAMPLES_DIR  // given to every test program made by velmoran_test
inline std::filesystem::path BinarySample(const std::string& name) {
#ifdef _WIN32
  // Under Wine the Unix root is drive Z:.
  return FromUtf8(std::string("Z:") + BINARY_SAMPLES_DIR + "/" + name);
#else
  return FromUtf8(std::string(BINARY_SAMPLES_DIR) + "/" + name);
#endif
}
#endif

}  // namespace testfiles
