// Windows has no sticky folders that anyone may write to: every link may be followed.
#include "LinkRule.h"

std::optional<Failure> RefusedLink(const std::string&) { return std::nullopt; }
