#pragma once

#include <string>

namespace scrivlet::util {

// The shortest decimal that reads back as `value`, with at least one fractional digit:
// 16 gives "16.0", 17.5 gives "17.5".
std::string shortestDecimal(double value);

} // namespace scrivlet::util
