#pragma once

#include <string>

namespace scrivlet::util {

// The shortest decimal that reads back as `value`, with at least one fractional digit:
// 16 gives "16.0", 17.5 gives "17.5".
std::string shortestDecimal(double value);

// The same without an exponent, for numbers handed to script: 1e9 gives "1000000000.0". Never
// depends on the user's locale. Non-finite values give "".
std::string fixedDecimal(double value);

} // namespace scrivlet::util
