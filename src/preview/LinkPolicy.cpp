/*
 * Sorts links by their scheme alone and words the question for those that may not open at once.
 * Nothing here opens a link or keeps state: the caller gets a yes or no, or the finished text, in
 * which the address has been cleaned and shortened.
 */
#include "preview/LinkPolicy.h"

#include <glib.h>

namespace scrivlet::LinkPolicy {

namespace {

// An address without a valid scheme gives an empty string, which matches none of the schemes that
// open directly.
std::string schemeOf(std::string_view uri) {
    gchar* scheme = g_uri_parse_scheme(std::string(uri).c_str());
    std::string result = scheme ? scheme : "";
    g_free(scheme);
    return result;
}

// The address as a line of the dialog: at most `longest` characters, with control, format
// (direction marks, zero-width characters) and line-separating characters left out.
std::string shownAddress(std::string_view uri) {
    constexpr size_t longest = 120;
    std::string shown;
    size_t characters = 0;
    const std::string text(uri);
    const char* end = text.data() + text.size();
    for (const char* at = text.data(); at < end && *at;) {
        const gunichar c = g_utf8_get_char_validated(at, end - at);
        // These two values mean invalid and incomplete UTF-8. Skipping a single byte lets reading
        // resume at the next valid character.
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            ++at;
            continue;
        }
        const char* next = g_utf8_next_char(at);
        const GUnicodeType type = g_unichar_type(c);
        const bool hidden = type == G_UNICODE_CONTROL || type == G_UNICODE_FORMAT || type == G_UNICODE_LINE_SEPARATOR ||
                            type == G_UNICODE_PARAGRAPH_SEPARATOR;
        if (!hidden) {
            // Counts characters kept, not bytes: 120 are shown whole, and a 121st is replaced by
            // the ellipsis.
            if (++characters > longest) {
                shown += "…";
                break;
            }
            shown.append(at, next);
        }
        at = next;
    }
    return shown;
}

} // namespace

bool opensDirectly(std::string_view uri) {
    const std::string scheme = schemeOf(uri);
    return g_ascii_strcasecmp(scheme.c_str(), "http") == 0 || g_ascii_strcasecmp(scheme.c_str(), "https") == 0 ||
           g_ascii_strcasecmp(scheme.c_str(), "mailto") == 0;
}

Question question(std::string_view uri, std::string_view program) {
    const std::string address = shownAddress(uri);
    if (program.empty()) {
        return {"No Program Opens This Link", "Nothing on this computer opens “" + address + "”.", false};
    }
    return {"Open With " + std::string(program) + "?",
            "The link leads to “" + address + "”, which " + std::string(program) +
                " would open. Open it only if you trust the manuscript it comes from.",
            true};
}

} // namespace scrivlet::LinkPolicy
