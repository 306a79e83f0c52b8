/*
 * Turns the text of an update feed, a key file with a "scrivlet" group, into a release, and puts
 * two version strings in order. Both jobs use the same strict version parser, so a feed whose
 * version could not be compared is refused as soon as it is read. Malformed input gives an empty
 * optional, without a reason.
 */
#include "app/UpdateFeed.h"

#include <charconv>
#include <vector>

#include <glib.h>

namespace scrivlet::UpdateFeed {
namespace {

struct Version {
    std::vector<unsigned long> numbers;
    std::string preRelease;
};

// "v1.2.0-rc.1" gives the numbers 1, 2, 0 and the preRelease "rc.1". The split is at the first
// dash, so later dashes stay in preRelease; "1.2-" is refused.
std::optional<Version> parseVersion(std::string_view text) {
    if (text.starts_with('v') || text.starts_with('V')) {
        text.remove_prefix(1);
    }
    Version version;
    if (const size_t dash = text.find('-'); dash != std::string_view::npos) {
        version.preRelease = std::string(text.substr(dash + 1));
        text = text.substr(0, dash);
        if (version.preRelease.empty()) {
            return std::nullopt;
        }
    }
    while (true) {
        unsigned long number = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        // Refuses a part without digits, as in "1..2", and a number too large for unsigned long.
        if (error != std::errc() || end == text.data()) {
            return std::nullopt;
        }
        version.numbers.push_back(number);
        text.remove_prefix(static_cast<size_t>(end - text.data()));
        if (text.empty()) {
            return version;
        }
        if (text.front() != '.' || text.size() == 1) {
            return std::nullopt;
        }
        text.remove_prefix(1);
    }
}

} // namespace

std::optional<int> compareVersions(std::string_view a, std::string_view b) {
    auto left = parseVersion(a);
    auto right = parseVersion(b);
    if (!left || !right) {
        return std::nullopt;
    }
    // Padding the shorter list with zeros makes "1.2" equal to "1.2.0"; parts compare as numbers,
    // so 1.10 is above 1.9.
    const size_t count = std::max(left->numbers.size(), right->numbers.size());
    left->numbers.resize(count, 0);
    right->numbers.resize(count, 0);
    if (left->numbers != right->numbers) {
        return left->numbers < right->numbers ? -1 : 1;
    }
    if (left->preRelease == right->preRelease) {
        return 0;
    }
    // With equal numbers the finished version ranks above its pre-release: 1.2 is newer than
    // 1.2-rc.
    if (left->preRelease.empty() || right->preRelease.empty()) {
        return left->preRelease.empty() ? 1 : -1;
    }
    return left->preRelease < right->preRelease ? -1 : 1;
}

std::optional<Release> parse(std::string_view text) {
    GKeyFile* file = g_key_file_new();
    std::optional<Release> release;
    if (g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_NONE, nullptr)) {
        // A missing key gives null, which g_free accepts, so both strings are freed whether or not
        // the feed is accepted.
        gchar* version = g_key_file_get_string(file, "scrivlet", "version", nullptr);
        gchar* page = g_key_file_get_string(file, "scrivlet", "page", nullptr);
        if (version && page && parseVersion(version) && g_str_has_prefix(page, "https://") &&
            g_uri_is_valid(page, G_URI_FLAGS_NONE, nullptr)) {
            release = Release{version, page};
        }
        g_free(version);
        g_free(page);
    }
    g_key_file_free(file);
    return release;
}

} // namespace scrivlet::UpdateFeed
