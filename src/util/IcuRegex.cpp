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
    m.ranges.resize(static_cast<size_t>(groups) + 1);
    for (int32_t g = 0; g <= groups; ++g) {
        UErrorCode status = U_ZERO_ERROR;
        const int64_t begin = matcher.start64(g, status);
        const int64_t end = matcher.end64(g, status);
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
        matcher_.reset(pattern.matcher(status_));
        if (U_SUCCESS(status_)) {
            matcher_->reset(text_);
        }
    }
    ~Scan() { utext_close(text_); }
    Scan(const Scan&) = delete;
    Scan& operator=(const Scan&) = delete;

    bool find() { return U_SUCCESS(status_) && matcher_->find(); }

    IcuRegex::Match match() { return matchOf(*matcher_); }

private:
    UErrorCode status_ = U_ZERO_ERROR;
    UText* text_ = nullptr;
    std::unique_ptr<icu::RegexMatcher> matcher_;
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
    state_->text = utext_openUTF8(state_->text, window.data(), static_cast<int64_t>(window.size()), &status);
    state_->matcher->reset(state_->text);
    if (U_FAILURE(status) || !state_->matcher->matches(status) || U_FAILURE(status)) {
        return std::nullopt;
    }
    return matchOf(*state_->matcher);
}

std::string_view IcuRegex::Match::group(std::string_view text, size_t n) const {
    if (n >= ranges.size() || !ranges[n].matched) {
        return {};
    }
    return text.substr(ranges[n].begin, ranges[n].end - ranges[n].begin);
}

IcuRegex::IcuRegex(const char* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError error{};
    pattern_.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), 0, error, status));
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
    while (scan.find()) {
        visit(scan.match());
    }
}

std::string IcuRegex::replaceAll(std::string_view text,
                                 const std::function<void(const Match&, std::string&)>& replacement) const {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    size_t copied = 0;
    forEachMatch(text, [&](const Match& m) {
        out.append(text.substr(copied, m.ranges[0].begin - copied));
        replacement(m, out);
        copied = m.ranges[0].end;
    });
    out.append(text.substr(copied));
    return out;
}

} // namespace scrivlet::util
