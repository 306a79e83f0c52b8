/*
 * Runs ICU regular expressions straight over UTF-8 text, without converting it to UTF-16. ICU's
 * UText reports positions in the bytes of that text, so the ranges of a match can be used directly
 * on the caller's string_view. Scan serves the searching methods for one call each, while
 * WindowMatcher keeps its matcher between calls. The text is not copied and must stay valid while
 * it is being matched.
 */
#include "util/IcuRegex.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unicode/regex.h>
#include <unicode/utext.h>

namespace scrivlet::util {

namespace {

IcuRegex::Match matchOf(icu::RegexMatcher& matcher) {
    IcuRegex::Match m;
    const int32_t groups = matcher.groupCount();
    // groupCount leaves out group 0, the whole match: a pattern with two groups gives three
    // ranges.
    m.ranges.resize(static_cast<size_t>(groups) + 1);
    for (int32_t g = 0; g <= groups; ++g) {
        UErrorCode status = U_ZERO_ERROR;
        const int64_t begin = matcher.start64(g, status);
        const int64_t end = matcher.end64(g, status);
        // ICU reports -1 for a group that took no part in the match; its entry keeps the default
        // values.
        if (U_SUCCESS(status) && begin >= 0) {
            m.ranges[static_cast<size_t>(g)] = {static_cast<size_t>(begin), static_cast<size_t>(end), true};
        }
    }
    return m;
}

// Owns a matcher over a UTF-8 UText for one call.
class Scan final {
public:
    Scan(const icu::RegexPattern& pattern, std::string_view text) {
        text_ = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status_);
        // ICU functions do nothing when handed a failed status, so an error from opening the text
        // carries through to here, and the matcher is used only after the test below.
        matcher_.reset(pattern.matcher(status_));
        if (U_SUCCESS(status_)) {
            matcher_->reset(text_);
        }
    }
    ~Scan() { utext_close(text_); }
    // The match callback holds the address of spent_ and the destructor closes text_, so a copy
    // would share both with its source.
    Scan(const Scan&) = delete;
    Scan& operator=(const Scan&) = delete;

    bool find() { return U_SUCCESS(status_) && matcher_->find(); }

    // Limits the work of all later finds to `units` of ICU's time limit, and counts what they spend.
    void limit(int32_t units) {
        matcher_->setTimeLimit(units, status_);
        matcher_->setMatchCallback(&Scan::countUnit, &spent_, status_);
    }
    // Like find(), but a search that runs out of time (or fails otherwise) ends the scan.
    bool findWithinLimit() {
        if (U_FAILURE(status_)) {
            return false;
        }
        UErrorCode status = U_ZERO_ERROR;
        const bool found = matcher_->find(status);
        if (U_FAILURE(status)) {
            status_ = status;
        }
        return found && U_SUCCESS(status);
    }
    // Tells a scan that simply found no more matches from one that was cut short.
    bool completed() const { return U_SUCCESS(status_); }
    int32_t spent() const { return spent_; }

    IcuRegex::Match match() { return matchOf(*matcher_); }

private:
    // ICU calls this once per unit of time spent, with the units spent so far.
    static UBool countUnit(const void* spent, int32_t units) {
        *static_cast<int32_t*>(const_cast<void*>(spent)) = units;
        // Returning false would make ICU stop the match with an error.
        return true;
    }

    UErrorCode status_ = U_ZERO_ERROR;
    UText* text_ = nullptr;
    std::unique_ptr<icu::RegexMatcher> matcher_;
    int32_t spent_ = 0;
};

} // namespace

struct IcuRegex::WindowMatcher::State {
    UText* text = nullptr;
    std::unique_ptr<icu::RegexMatcher> matcher;
};

IcuRegex::WindowMatcher::WindowMatcher(const IcuRegex& regex) : state_(std::make_unique<State>()) {
    UErrorCode status = U_ZERO_ERROR;
    state_->matcher.reset(regex.pattern_->matcher(status));
    if (U_FAILURE(status)) {
        std::abort();
    }
}

IcuRegex::WindowMatcher::~WindowMatcher() { utext_close(state_->text); }

std::optional<IcuRegex::Match> IcuRegex::WindowMatcher::matchWhole(std::string_view window) {
    UErrorCode status = U_ZERO_ERROR;
    // Handing back the previous UText lets ICU reuse it; the first call passes null and gets a new
    // one.
    state_->text = utext_openUTF8(state_->text, window.data(), static_cast<int64_t>(window.size()), &status);
    state_->matcher->reset(state_->text);
    // matches() must cover the window from end to end: the pattern "ab" gives none for "abc".
    if (U_FAILURE(status) || !state_->matcher->matches(status) || U_FAILURE(status)) {
        return std::nullopt;
    }
    return matchOf(*state_->matcher);
}

std::string_view IcuRegex::Match::group(std::string_view text, size_t n) const {
    // A group that is absent and one that matched nothing both give an empty view; `matched` in
    // its range tells them apart.
    if (n >= ranges.size() || !ranges[n].matched) {
        return {};
    }
    return text.substr(ranges[n].begin, ranges[n].end - ranges[n].begin);
}

IcuRegex::IcuRegex(const char* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError error{};
    pattern_.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), 0, error, status));
    // Since a bad pattern ends the program here, the other methods use pattern_ without testing
    // it.
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "scrivlet: regular expression does not compile (%s): %s\n", u_errorName(status), pattern);
        std::abort();
    }
}

IcuRegex::~IcuRegex() = default;

std::optional<IcuRegex::Match> IcuRegex::firstMatch(std::string_view text) const {
    Scan scan(*pattern_, text);
    if (!scan.find()) {
        return std::nullopt;
    }
    return scan.match();
}

void IcuRegex::forEachMatch(std::string_view text, const std::function<void(const Match&)>& visit) const {
    Scan scan(*pattern_, text);
    // After an empty match ICU moves on by itself, so the loop still reaches the end.
    while (scan.find()) {
        visit(scan.match());
    }
}

bool IcuRegex::forEachMatchWithin(std::string_view text, int32_t& budget,
                                  const std::function<void(const Match&)>& visit) const {
    // ICU takes a time limit of 0 as no limit, so a used-up budget must not get as far as limit().
    if (budget <= 0) {
        return false;
    }
    Scan scan(*pattern_, text);
    scan.limit(budget);
    while (scan.findWithinLimit()) {
        visit(scan.match());
    }
    // The budget is shared between calls: 100 units with 30 spent leave 70. A scan that was cut
    // short leaves 0, so later calls return false at once. Matches visited before that are not
    // taken back.
    budget = scan.completed() ? budget - scan.spent() : 0;
    return scan.completed();
}

std::string IcuRegex::replaceAll(std::string_view text,
                                 const std::function<void(const Match&, std::string&)>& replacement) const {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    size_t copied = 0;
    // Copies the text between matches and lets `replacement` append to `out` itself. With digits
    // replaced by "#", "a1b2" first adds "a" and "#" and sets `copied` to 2, then adds "b" and
    // "#".
    forEachMatch(text, [&](const Match& m) {
        out.append(text.substr(copied, m.ranges[0].begin - copied));
        replacement(m, out);
        copied = m.ranges[0].end;
    });
    // The rest after the last match, or the whole text when there was none.
    out.append(text.substr(copied));
    return out;
}

} // namespace scrivlet::util
