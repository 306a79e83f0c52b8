/*
 * Reads the small pieces of Markua syntax: attribute lists, blurb prefixes and writer's notes.
 * Each pattern is compiled on first use and then shared by its callers. Attribute parsing splits
 * at top-level commas first and then looks at one piece at a time, leaving values as strings; a
 * caller that needs a number converts it separately. Blurb letters, classes and colours are
 * constant tables, so nothing here changes after initialization.
 */
#include "rendering/Markua.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "util/UnicodeText.h"

namespace scrivlet::Markua {

const char* const placeholderPattern =
    R"(\[(?:[A-Z][A-Z0-9 _\-]{1,40}:[^\]\n]*|(?:IMAGE|TODO|TK|NOTE|FIXME|ORVANEL|CITE|LINK)\b[^\]\n]*)\])";

const util::IcuRegex& attributeLine() {
    static const util::IcuRegex pattern(R"(^[ \t]*\{[^{}]*\}[ \t]*$)");
    return pattern;
}

namespace {

// The letters of the blurb prefixes ("A> ", "W> ").
constexpr std::string_view blurbLetters = "ABCDEGIQTWX";

} // namespace

const util::IcuRegex& blurbLine() {
    static const std::string text = "^([" + std::string(blurbLetters) + "])>( ?)";
    static const util::IcuRegex pattern(text.c_str());
    return pattern;
}

size_t blurbPrefixLength(std::string_view line) {
    if (line.size() < 2 || line[1] != '>' || blurbLetters.find(line[0]) == std::string_view::npos) {
        return 0;
    }
    // Only one space belongs to the prefix, so further indentation stays in the content.
    return line.size() > 2 && line[2] == ' ' ? 3 : 2;
}

const util::IcuRegex& placeholder() {
    static const util::IcuRegex pattern(placeholderPattern);
    return pattern;
}

// Quotes are toggled but kept in the pieces: `a: "x, y", b` gives `a: "x, y"` and ` b`. After an
// unclosed quote no comma splits any more.
std::vector<std::string> splitTopLevel(std::string_view text) {
    std::vector<std::string> pieces;
    std::string current;
    bool insideQuotes = false;
    for (char ch : text) {
        if (ch == '"') {
            insideQuotes = !insideQuotes;
        }
        if (ch == ',' && !insideQuotes) {
            pieces.push_back(std::move(current));
            // A moved-from string has unspecified content, so it is emptied before reuse.
            current.clear();
            continue;
        }
        current.push_back(ch);
    }
    pieces.push_back(std::move(current));
    return pieces;
}

std::optional<double> attributeNumber(std::string_view value) {
    const auto strip = [](char c) { return c == '%' || c == ' ' || c == '"'; };
    while (!value.empty() && strip(value.front())) {
        value.remove_prefix(1);
    }
    while (!value.empty() && strip(value.back())) {
        value.remove_suffix(1);
    }
    double number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // Trailing text such as the "px" of "60px" is refused, and so are "inf" and "nan", which
    // from_chars accepts. The range is not checked: "-5" gives -5.
    if (error != std::errc() || end != value.data() + value.size() || !std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

AttributeList parseAttributes(std::string_view text) {
    std::string_view body = util::trimSpaces(text);
    if (!body.empty() && body.front() == '{') {
        body.remove_prefix(1);
    }
    if (!body.empty() && body.back() == '}') {
        body.remove_suffix(1);
    }
    AttributeList attributes;
    for (const std::string& rawPiece : splitTopLevel(body)) {
        const std::string_view piece = util::trimSpaces(rawPiece);
        if (piece.empty()) {
            continue;
        }
        if (piece.front() == '#') {
            attributes["id"] = std::string(piece.substr(1));
            continue;
        }
        // Only the first separator splits, so `title: a: b` has the value "a: b". A bare word has
        // none and becomes a key with the value "true", which is how "{pagebreak}" arrives.
        const size_t separator = piece.find_first_of(":=");
        if (separator == std::string_view::npos) {
            attributes[util::lowercased(piece)] = "true";
            continue;
        }
        std::string key = util::lowercased(util::trimSpaces(piece.substr(0, separator)));
        std::string_view value = util::trimSpaces(piece.substr(separator + 1));
        // The size test keeps a lone quote from counting as a pair, where `size() - 2` would wrap.
        if (value.size() > 1 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        attributes.try_emplace(std::move(key), value);
    }
    return attributes;
}

std::span<const BlurbKind> blurbKinds() {
    static constexpr std::array<BlurbKind, 9> kinds{{
        {'A', "aside", "Aside", std::nullopt},
        {'C', "center", "", std::nullopt},
        {'D', "discussion", "Discussion", 0x2BA3A3},
        {'E', "error", "Error", 0xD9534F},
        {'I', "information", "Info", 0x3A8DDE},
        {'Q', "question", "Question", 0x8E6BD8},
        {'T', "tip", "Tip", 0x3FA66B},
        {'W', "warning", "Warning", 0xE8A13A},
        {'X', "exercise", "Exercise", 0x8E6BD8},
    }};
    return kinds;
}

std::optional<std::string> cssColor(const BlurbKind& kind) {
    if (!kind.rgb) {
        return std::nullopt;
    }
    // Room for "#", six digits and the terminator; the mask below keeps the number to six digits.
    char color[8];
    std::snprintf(color, sizeof color, "#%06X", static_cast<unsigned>(*kind.rgb & 0xFFFFFF));
    return color;
}

// "B" and "G" are valid prefixes without a row in the table, so they end at the fallback.
std::string blurbClass(std::string_view prefix) {
    if (prefix.size() == 1) {
        for (const BlurbKind& kind : blurbKinds()) {
            if (kind.letter == prefix.front()) {
                return std::string(kind.cssClass);
            }
        }
    }
    return "blurb";
}

} // namespace scrivlet::Markua
