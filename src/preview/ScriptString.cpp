/*
 * Builds a quoted script literal byte by byte, escaping what would end the string, break its line
 * or be read as markup. Other bytes, including the rest of UTF-8, pass through unchanged.
 */
#include "preview/ScriptString.h"

#include <cstdio>

namespace scrivlet {

std::string javaScriptString(std::string_view text) {
    std::string out = "\"";
    // A first guess with room for some escapes: 800 bytes of text reserve 902. More escapes just
    // make the string grow.
    out.reserve(text.size() + text.size() / 8 + 2);
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, or bytes from 0x80 up could turn negative and pass the control character test
        // below.
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '<':
            // Keeps "</script>" and "<!--" inert wherever the literal ends up.
            out += "\\u003c";
            break;
        default:
            if (c < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                out += escape;
            } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                       (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                        static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
                // U+2028 and U+2029 end a line in older JavaScript.
                out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
                // Skips the two remaining bytes of the three-byte character just written as an
                // escape.
                i += 2;
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    out += '"';
    return out;
}

} // namespace scrivlet
