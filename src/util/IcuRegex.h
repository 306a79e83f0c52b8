#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace scrivlet::util {

// An ICU regular expression applied directly to UTF-8 text; positions are byte offsets.
// A pattern is compiled once, when the object is made; one that does not compile is a programming
// error and stops the process. Matching is safe from several threads at once.
class IcuRegex final {
public:
    struct Range {
        size_t begin = 0;
        size_t end = 0;
        bool matched = false;
    };
    // Range 0 is the whole match, range N the Nth group.
    struct Match {
        std::vector<Range> ranges;
        std::string_view group(std::string_view text, size_t n) const;
    };

    explicit IcuRegex(const char* pattern);
    ~IcuRegex();
    IcuRegex(const IcuRegex&) = delete;
    IcuRegex& operator=(const IcuRegex&) = delete;

    std::optional<Match> firstMatch(std::string_view text) const;
    // Visits every non-overlapping match, left to right.
    void forEachMatch(std::string_view text, const std::function<void(const Match&)>& visit) const;
    // As forEachMatch, within a budget of matching work counted over the whole scan, in units of
    // ICU's time limit: a fixed number of engine steps each (about ten thousand), not wall time, so
    // a bounded scan stops at the same place on every machine. The units spent are taken from
    // `budget`. False when it ran out: the matches visited by then stand, no more are looked for.
    // A budget of zero or less scans nothing.
    bool forEachMatchWithin(std::string_view text, int32_t& budget, const std::function<void(const Match&)>& visit) const;
    // Replaces every non-overlapping match by what `replacement` makes of it.
    std::string replaceAll(std::string_view text, const std::function<void(const Match&, std::string&)>& replacement) const;

    // Tests many small windows of a text with one matcher; for scans that find their candidates
    // with a cheap literal search first. Not shareable between threads.
    class WindowMatcher final {
    public:
        explicit WindowMatcher(const IcuRegex& regex);
        ~WindowMatcher();
        WindowMatcher(const WindowMatcher&) = delete;
        WindowMatcher& operator=(const WindowMatcher&) = delete;

        // The match when the whole window matches; positions are relative to the window.
        std::optional<Match> matchWhole(std::string_view window);

    private:
        struct State;
        std::unique_ptr<State> state_;
    };

private:
    std::unique_ptr<icu::RegexPattern> pattern_;
};

} // namespace scrivlet::util
