#include "text/LineMatcher.h"

#include <algorithm>

namespace scrivlet {

LineMatcher::LineMatcher(std::string_view text)
    : text_(text), passBudget_(static_cast<int32_t>(std::min<size_t>(1 + text.size() / 1000, passUnits))) {}

void LineMatcher::forEach(const util::IcuRegex& regex, const std::function<void(const util::IcuRegex::Match&)>& visit) {
    // Even on a line that has spent its budget, a pass still finds the matches near its start.
    const int32_t given = std::min(passBudget_, std::max(remaining_, 1));
    int32_t left = given;
    regex.forEachMatchWithin(text_, left, visit);
    remaining_ -= given - left;
}

std::optional<util::IcuRegex::Match> LineMatcher::first(const util::IcuRegex& regex) {
    std::optional<util::IcuRegex::Match> found;
    forEach(regex, [&found](const util::IcuRegex::Match& match) {
        if (!found) {
            found = match;
        }
    });
    return found;
}

} // namespace scrivlet
