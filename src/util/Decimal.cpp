/*
 * Writes doubles as decimal text through std::to_chars, adding ".0" where the result would read as
 * an integer.
 */
#include "util/Decimal.h"

#include <charconv>
#include <cmath>

namespace scrivlet::util {

std::string shortestDecimal(double value) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, error == std::errc() ? end : buffer);
    // An exponent or the "n" of "inf" and "nan" also counts, so 1e9 stays "1e+09".
    if (text.find_first_of(".eEn") == std::string::npos) {
        text += ".0";
    }
    return text;
}

std::string fixedDecimal(double value) {
    if (!std::isfinite(value)) {
        return {};
    }
    // The largest double written in full has 309 digits before the point.
    char buffer[400];
    // Tiny values fit too: 5e-324 takes 326 characters.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, error == std::errc() ? end : buffer);
    if (text.find('.') == std::string::npos) {
        text += ".0";
    }
    return text;
}

} // namespace scrivlet::util
