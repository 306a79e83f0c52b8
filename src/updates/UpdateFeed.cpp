/*
 * Turns the text of a release feed into a version and page fit to show, and puts two version
 * strings in order. Both jobs go through parseVersion, so a version that parse lets through can
 * also be compared. Reading is all or nothing: a value that fails its check leaves no release at
 * all.
 */
#include "updates/UpdateFeed.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include <glib.h>

namespace scrivlet::UpdateFeed {
namespace {

// "v1.2.0-rc.1" becomes the numbers 1, 2, 0 and the tag "rc.1"; an empty tag means a full release.
struct Version {
    std::vector<unsigned long> numbers;
    std::string preRelease;
};

std::optional<Version> parseVersion(std::string_view text) {
    if (text.starts_with('v') || text.starts_with('V')) {
        text.remove_prefix(1);
    }
    Version version;
    // Only the first dash splits, so "1.0-rc-2" has the tag "rc-2". A dash with nothing after it
    // is refused.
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
        // Catches a missing number, as in "" or "1..2", and one too large for unsigned long.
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

bool allOf(std::string_view text, bool (*allowed)(char)) { return std::all_of(text.begin(), text.end(), allowed); }

// A version as the dialog may show it: short, and only the characters of a version number and
// its pre-release tag ("1.2.0-rc.1"), so no feed can send a page of text, line breaks or
// direction marks into the window.
bool isShowableVersion(std::string_view version) {
    // parseVersion takes any characters in the tag, so the character check has to stand beside it.
    return !version.empty() && version.size() <= maxVersionLength &&
           allOf(version, [](char c) { return g_ascii_isalnum(c) || c == '.' || c == '-'; }) && parseVersion(version);
}

// An https address of printable ASCII characters with a host, of a length any release page has.
bool isPageAddress(std::string_view page) {
    if (page.size() > maxPageLength || !page.starts_with("https://") ||
        !allOf(page, [](char c) { return c > ' ' && c < 0x7F; })) {
        return false;
    }
    GUri* uri = g_uri_parse(std::string(page).c_str(), G_URI_FLAGS_NONE, nullptr);
    // A string can parse as a URI and still have no host or an empty one.
    const bool valid = uri && g_uri_get_host(uri) && *g_uri_get_host(uri);
    if (uri) {
        g_uri_unref(uri);
    }
    return valid;
}

} // namespace

std::optional<int> compareVersions(std::string_view a, std::string_view b) {
    auto left = parseVersion(a);
    auto right = parseVersion(b);
    if (!left || !right) {
        return std::nullopt;
    }
    const size_t count = std::max(left->numbers.size(), right->numbers.size());
    // Vectors compare element by element and a shorter one sorts first, so without the padding
    // "1.0" would be below "1.0.0".
    left->numbers.resize(count, 0);
    right->numbers.resize(count, 0);
    if (left->numbers != right->numbers) {
        return left->numbers < right->numbers ? -1 : 1;
    }
    if (left->preRelease == right->preRelease) {
        return 0;
    }
    // This must come before the text comparison, which would sort the empty tag of a full release
    // lowest instead of highest.
    if (left->preRelease.empty() || right->preRelease.empty()) {
        return left->preRelease.empty() ? 1 : -1;
    }
    return left->preRelease < right->preRelease ? -1 : 1;
}

std::optional<Release> parse(std::string_view text) {
    GKeyFile* file = g_key_file_new();
    std::optional<Release> release;
    if (g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_NONE, nullptr)) {
        gchar* version = g_key_file_get_string(file, "scrivlet", "version", nullptr);
        gchar* page = g_key_file_get_string(file, "scrivlet", "page", nullptr);
        // A missing key or group gives null, so both pointers are tested before a string_view is
        // made from them.
        if (version && page && isShowableVersion(version) && isPageAddress(page)) {
            release = Release{version, page};
        }
        g_free(version);
        g_free(page);
    }
    g_key_file_free(file);
    return release;
}

} // namespace scrivlet::UpdateFeed
