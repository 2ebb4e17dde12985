// A block of bytes for a whole file's content: uninitialised, released on destruction,
// and empty when the memory cannot be had (no exception).
#pragma once

#include <cstddef>
#include <cstdint>

class ByteBuffer {
 public:
  explicit ByteBuffer(std::size_t size);
  ~ByteBuffer();
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  // Grows or shrinks the block to size bytes, keeping its content up to the smaller size.
  // False when the memory cannot be had; the block is then unchanged.
  bool Resize(std::size_t size);

  std::uint8_t* Data() const { return data_; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;  // Linux: the size of a block mapped directly, else 0
};

// The buffer the process keeps from one conversion to the next, grown to at least size
// bytes when a larger piece needs more (std::bad_alloc when it cannot be had). Valid until
// the next call.
std::uint8_t* ProcessBuffer(std::int64_t size);
