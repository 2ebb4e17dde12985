// POSIX tests that put stand-ins into the file layer's table of system calls
// (SystemCalls.h): the real calls are back at the end of the scope, however it ends.
#pragma once

#include "SystemCalls.h"

struct RealCallsAfter {
  ~RealCallsAfter() { sys = kRealSystemCalls; }
};
