// --check: one line "PATH: STATE" per file on standard output, nothing converted.
#pragma once

#include "Options.h"

// Prints the state of every file that options.paths name (folders walked with
// options.recursive). Returns kExitSuccess when every file was read, kExitFailure
// otherwise; each failure is one line on standard error.
int CheckStates(const Options& options);
