// Windows: no signal ends the program between a temporary name and its rename, so there
// is nothing to hold.
#include "TemporaryCleanup.h"

SignalsHeld::SignalsHeld() = default;
SignalsHeld::~SignalsHeld() = default;
