// The web page's way into the conversion code: plain C functions the page's script calls
// on bytes it has copied into the module's memory.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdlib>

#include "EnDecode.h"
#include "TextState.h"

extern "C" {

// A buffer in the module's memory for the script to fill; null when there is no room.
EMSCRIPTEN_KEEPALIVE std::uint8_t* WebAllocate(std::size_t size) {
  return static_cast<std::uint8_t*>(std::malloc(size));
}

EMSCRIPTEN_KEEPALIVE void WebEnDecode(std::uint8_t* buffer, std::int32_t length) {
  EnDecodeBuffer(buffer, length);
}

// Whether converting the bytes would change any of them.
EMSCRIPTEN_KEEPALIVE bool WebChangesAnything(const std::uint8_t* data, std::size_t size) {
  return ConversionChangesAnything(data, size);
}

EMSCRIPTEN_KEEPALIVE std::uint8_t WebEnDecodeByte(std::uint8_t value) { return EnDecodeByte(value); }

// "plain", "encoded", "same", "unsure" or "binary": the words the command-line converter's --check prints.
EMSCRIPTEN_KEEPALIVE const char* WebTextState(const std::uint8_t* data, std::size_t size) {
  return TextStateName(DetectState(data, size));
}

}  // extern "C"
