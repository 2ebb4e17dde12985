// Names in messages: one failure is one line, whatever characters a file name holds.
#pragma once

#include <string>

// name unchanged when it holds no control character; otherwise quoted as a shell would
// take it back, control characters written as $'\n' and the like ('a'$'\n''b').
std::string QuoteName(const std::string& name);
