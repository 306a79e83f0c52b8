#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "util/IcuRegex.h"

namespace scrivlet {

// Runs the styler's patterns over one line with bounded work, so that no line can stall typing.
//
// Inline patterns are searched with lazy spans and backtracking: on a long line full of openers
// that never close (a run of backticks, "**a **b …") they take quadratic time or worse — seconds
// for a few thousand characters. Matching work is therefore counted in ICU's time-limit units (a
// fixed number of engine steps, not wall time, so results are the same on every machine; a unit
// takes 0.1–0.4 ms here):
//   - each pass over the line may spend one unit per 1,000 bytes of the line, plus one, up to
//     `passUnits`. Work that grows linearly with the line stays well inside: the dearest ordinary
//     case, one code span or emphasis stretching across the whole line, costs about one unit per
//     2,400 bytes, and prose with its usual markup one per 20,000. The cap lets one pathological
//     pass take only a quarter of the line's budget, so the other passes still run;
//   - all passes over the line together may spend `lineUnits`; after that each pass still gets one
//     unit, enough for the matches near the line's start.
// Results change only for lines of tens of thousands of characters with line-long spans, or with
// superlinear backtracking. A pass that runs out keeps the matches found so far and finds no more;
// the line keeps what the passes painted.
class LineMatcher final {
public:
    static constexpr int32_t passUnits = 16;
    static constexpr int32_t lineUnits = 64;

    explicit LineMatcher(std::string_view text);

    // Visits the pattern's matches in the line, left to right, while the pass's budget lasts.
    void forEach(const util::IcuRegex& regex, const std::function<void(const util::IcuRegex::Match&)>& visit);
    // The first match; the block patterns are anchored at the line's start.
    std::optional<util::IcuRegex::Match> first(const util::IcuRegex& regex);

private:
    std::string_view text_;
    int32_t passBudget_;
    int32_t remaining_ = lineUnits;
};

} // namespace scrivlet
