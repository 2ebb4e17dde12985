// Carrying out a parsed command line.
#pragma once

#include "Options.h"

// Carries out options: with --check, prints each file's state (StateCheck.h); otherwise
// converts every file that options name, going on past failures. Each failure is one line
// "velmoran-endecode: PATH: reason" on standard error; with verbose, each file converted
// is one line "SOURCE -> DEST" (on standard error when the data goes to standard output).
// Returns kExitSuccess when everything was converted (or checked), kExitFailure otherwise.
int Run(const Options& options);
