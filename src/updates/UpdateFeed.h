#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace scrivlet::UpdateFeed {

// The newest release as the feed describes it. The feed is a small key file:
//   [scrivlet]
//   version=0.2.0
//   page=https://…/releases/0.2.0
struct Release {
    std::string version;
    // Where the writer reads about the release and gets it; always an https address.
    std::string page;
    bool operator==(const Release&) const = default;
};

// The longest version and page address a feed may give.
inline constexpr size_t maxVersionLength = 32;
inline constexpr size_t maxPageLength = 512;

// None when the text is no such file, the version is not a version of at most
// `maxVersionLength` characters (digits, letters, "." and "-"), or the page is not an https
// address of at most `maxPageLength` printable ASCII characters: a feed is shown to the writer,
// so any other value makes it a malformed feed.
std::optional<Release> parse(std::string_view text);

// Compares dotted versions number by number ("0.10" is above "0.9", "1.0" equals "1.0.0"); a
// leading "v" is ignored, and a pre-release ("1.0-beta") sorts below its release. Negative, zero
// or positive as `a` is below, equal to or above `b`. None when either is not a version.
std::optional<int> compareVersions(std::string_view a, std::string_view b);

} // namespace scrivlet::UpdateFeed
