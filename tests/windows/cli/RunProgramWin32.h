// Windows only: running velmoran-endecode.exe on standard streams of the caller's choosing.
#pragma once

#include <windows.h>

#include "RunProgram.h"

// Runs the program with input and output as its standard input and output (made
// inheritable here; the caller still owns and closes them), standard error captured.
ProgramRun RunEndecodeOn(const std::vector<std::string>& arguments, HANDLE input, HANDLE output);
