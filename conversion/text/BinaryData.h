// Whether bytes are data of some other kind (a program, an image, an archive, a font)
// rather than text in code page 949 or UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>

// True when the data starts with the signature of a known binary format, holds a NUL
// byte, or holds more than a trace of control bytes that text does not use (all below
// 0x20 but tab, the line breaks, form feed and the DOS end-of-file mark, and DEL).
bool IsBinaryData(const std::uint8_t* data, std::size_t size);
