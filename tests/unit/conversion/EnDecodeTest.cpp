/*
 * Checks the byte rule, which mirrors a-z, A-Z and 0xB0-0xBF each onto itself and leaves every
 * other byte alone, so two passes give the input back. The single-byte function is compared with a
 * rule written here on all 256 values, and the buffer function on text, on zero or negative
 * lengths and on a double pass. Each kernel from EnDecodeKernels is compared with the scalar one
 * on every value, on every length up to 300 at 64 alignments, and on large random buffers. A
 * kernel the processor lacks is skipped.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "EnDecode.h"
#include "EnDecodeKernels.h"

// Names the kernel in test output instead of dumping its bytes.
void PrintTo(const EnDecodeKernel& kernel, std::ostream* out) { *out << kernel.name; }

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the text and converts the copy in place; the buffer function takes a signed 32-bit
// length.
Bytes Converted(std::string text) {
  Bytes bytes(text.begin(), text.end());
  EnDecodeBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  return bytes;
}

Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The rule written out independently of the code under test: the pairs a<->z, A<->Z and
// 0xB0<->0xBF, each range mirrored onto itself.
std::uint8_t Expected(int value) {
  // Example: 'c' is two past 'a', so it maps to 'z' - 2 = 'x'.
  if (value >= 'a' && value <= 'z') return static_cast<std::uint8_t>('z' - (value - 'a'));
  if (value >= 'A' && value <= 'Z') return static_cast<std::uint8_t>('Z' - (value - 'A'));
  // Example: 0xB3 maps to 0xBF - 3 = 0xBC, and 0xBC maps back to 0xB3.
  if (value >= 0xB0 && value <= 0xBF) return static_cast<std::uint8_t>(0xBF - (value - 0xB0));
  return static_cast<std::uint8_t>(value);
}

TEST(EnDecodeByte, MapsEveryValueByTheRule) {
  int changed = 0;
  for (int value = 0; value < 256; ++value) {
    const std::uint8_t image = EnDecodeByte(static_cast<std::uint8_t>(value));
    EXPECT_EQ(image, Expected(value)) << "byte " << value;
    EXPECT_EQ(EnDecodeByte(image), value) << "byte " << value << " is not restored";
    changed += image != value;
  }
  // 26 + 26 + 16 = 68: each range has an even length, so none of its values is its own image.
  EXPECT_EQ(changed, 68);
}

// The bytes just outside each range (0xAF, 0xC0, '@', '[', '`', '{') stay, and the middle pairs
// swap, so an off-by-one at either bound shows.
TEST(EnDecodeByte, BoundariesAndNeighbours) {
  const struct {
    int in, out;
  } cases[] = {
      {0xAF, 0xAF}, {0xB0, 0xBF}, {0xBF, 0xB0}, {0xB7, 0xB8}, {0xB8, 0xB7}, {0xC0, 0xC0},
      {0x40, 0x40}, {'A', 'Z'},   {'M', 'N'},   {'Z', 'A'},   {0x5B, 0x5B}, {0x60, 0x60},
      {'a', 'z'},   {'m', 'n'},   {'z', 'a'},   {0x7B, 0x7B}, {0x0D, 0x0D}, {0x0A, 0x0A},
      {' ', ' '},   {'0', '0'},   {'9', '9'},   {0x80, 0x80}, {0xFF, 0xFF}, {0x00, 0x00},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EnDecodeByte(static_cast<std::uint8_t>(c.in)), c.out) << "byte " << c.in;
}

TEST(EnDecodeBuffer, ChangesOnlyLettersInText) {
  EXPECT_EQ(Converted("abc"), AsBytes("zyx"));
  EXPECT_EQ(Converted("ABC"), AsBytes("ZYX"));
  EXPECT_EQ(Converted("Hello, World! 123\r\n"), AsBytes("Svool, Dliow! 123\r\n"));
  // A double-byte character: the lead byte 0xB0 and the trail byte 'A' are both mapped.
  EXPECT_EQ(Converted("\xB0\x41\xC7\xD1"), AsBytes("\xBF\x5A\xC7\xD1"));
}

// A length of zero or below must leave the buffer untouched, and a null pointer with length zero
// must be accepted.
TEST(EnDecodeBuffer, ZeroOrNegativeLengthLeavesTheBufferAlone) {
  for (std::int32_t length : {0, -1, -1000}) {
    Bytes bytes = AsBytes("abc");
    EnDecodeBuffer(bytes.data(), length);
    EXPECT_EQ(bytes, AsBytes("abc")) << "length " << length;
  }
  EnDecodeBuffer(nullptr, 0);
}

// A fixed seed and an odd count; the first pass must change something, so getting the original
// back shows the rule undoes itself.
TEST(EnDecodeBuffer, TwiceGivesBackTheInput) {
  std::mt19937 engine(7);
  Bytes original(100'003);
  for (auto& byte : original) byte = static_cast<std::uint8_t>(engine());
  Bytes bytes = original;
  EnDecodeBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  EXPECT_NE(bytes, original);
  EnDecodeBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  EXPECT_EQ(bytes, original);
}

class Kernel : public testing::TestWithParam<EnDecodeKernel> {
 protected:
  void SetUp() override {
    if (!GetParam().supported()) GTEST_SKIP() << GetParam().name << " is not supported here";
  }
};

TEST_P(Kernel, AllValuesMatchTheReference) {
  // Every value in every lane position of a few vectors.
  Bytes bytes(256 * 3);
  // Because 7 is odd, i * 7 takes each byte value once per block of 256, and i / 256 shifts each
  // block by one: position 256 holds 1793, which is 1 as a byte.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  Bytes expected = bytes;
  for (auto& byte : expected) byte = Expected(byte);
  GetParam().run(bytes.data(), bytes.size());
  EXPECT_EQ(bytes, expected);
}

// The layout is 64 guard bytes, an offset of 0 to 63, up to 300 bytes, then 64 guard bytes. The
// whole memory is compared with a scalar-converted copy, so a write past either end fails.
TEST_P(Kernel, EveryLengthAndAlignmentMatchesTheReference) {
  // Guard bytes on both sides show that nothing outside the range is touched.
  constexpr std::size_t kGuard = 64, kMaxLength = 300, kAlignments = 64;
  std::mt19937 engine(42);
  Bytes memory(kGuard + kAlignments + kMaxLength + kGuard);
  for (std::size_t alignment = 0; alignment < kAlignments; ++alignment) {
    for (std::size_t length = 0; length <= kMaxLength; ++length) {
      for (auto& byte : memory) byte = static_cast<std::uint8_t>(engine());
      Bytes expected = memory;
      std::uint8_t* start = memory.data() + kGuard + alignment;
      EnDecodeScalar(expected.data() + kGuard + alignment, length);
      GetParam().run(start, length);
      ASSERT_EQ(memory, expected) << "length " << length << ", alignment " << alignment;
    }
  }
}

TEST_P(Kernel, RandomBuffersMatchTheReference) {
  for (unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 engine(seed);
    // << binds tighter than |, so the sizes are 2^20 plus 1, 2 or 3 bytes, leaving a short tail.
    Bytes bytes(1 << 20 | seed);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(engine());
    Bytes expected = bytes;
    EnDecodeScalar(expected.data(), expected.size());
    GetParam().run(bytes.data(), bytes.size());
    ASSERT_EQ(bytes, expected) << "seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(All, Kernel, testing::ValuesIn(EnDecodeKernels().begin(), EnDecodeKernels().end()),
                         [](const auto& info) { return std::string(info.param.name); });

// The runner names the kernel when it knows the processor it runs the tests on (the
// i686 tests run on emulated processors with and without SSE2 and AVX2).
TEST(Kernels, EnDecodeBufferUsesTheWidestKernelTheProcessorSupports) {
  // The list is taken as narrowest first, so the last supported kernel counts as the widest.
  const char* widest = "scalar";
  for (const auto& kernel : EnDecodeKernels())
    if (kernel.supported()) widest = kernel.name;
  EXPECT_STREQ(ChosenEnDecodeKernel().name, widest);
  if (const char* expected = std::getenv("VELMORAN_EXPECTED_KERNEL")) {
    EXPECT_STREQ(ChosenEnDecodeKernel().name, expected) << "on this processor";
  }
}

TEST(Kernels, TheBuildHasTheVectorKernels) {
  std::vector<std::string> names;
  for (const auto& kernel : EnDecodeKernels()) names.push_back(kernel.name);
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "scalar");
#if defined(__x86_64__) || defined(__i386__)
  // On x86 the list must be exactly these four, in this order.
  EXPECT_EQ(names, (std::vector<std::string>{"scalar", "sse2", "avx2", "avx512bw"}));
#endif
}

}  // namespace
