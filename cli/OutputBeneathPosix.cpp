// POSIX: outputs are opened relative to DIR's descriptor, which decides on links there.
#include "OutputBeneath.h"

std::optional<Failure> LinkLeadsOut(const std::string&, const std::string&) { return std::nullopt; }
