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

  std::uint8_t* Data() const { return data_; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  std::uint8_t* data_ = nullptr;
};
