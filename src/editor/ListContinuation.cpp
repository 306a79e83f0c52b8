#include "editor/ListContinuation.h"

#include <charconv>
#include <cstddef>
#include <limits>
#include <optional>
#include <utility>

namespace scrivlet::ListContinuation {
namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

size_t skipBlanks(std::u16string_view text, size_t from) {
    while (from < text.size() && isBlank(text[from])) {
        ++from;
    }
    return from;
}

// Every character the item syntax admits is ASCII, so its UTF-16 units convert one for one.
std::string ascii(std::u16string_view text) { return std::string(text.begin(), text.end()); }

// The parts of a list item, task or quote prefix: indentation, marker, blanks after the marker and
// an optional task box with its blanks.
struct Item {
    std::u16string_view indentation;
    std::u16string_view marker;
    // The number's digits, for a numbered item.
    std::u16string_view digits;
    std::u16string_view blanks;
    bool taskBox = false;
    // Units of the prefix the item syntax covers.
    size_t length = 0;
};

std::optional<Item> parseItem(std::u16string_view prefix) {
    Item item;
    const size_t markerStart = skipBlanks(prefix, 0);
    item.indentation = prefix.substr(0, markerStart);
    if (markerStart == prefix.size()) {
        return std::nullopt;
    }
    size_t markerEnd = markerStart;
    const char16_t first = prefix[markerStart];
    if (first == u'-' || first == u'*' || first == u'+' || first == u'>') {
        markerEnd = markerStart + 1;
    } else {
        while (markerEnd < prefix.size() && isDigit(prefix[markerEnd])) {
            ++markerEnd;
        }
        if (markerEnd == markerStart || markerEnd == prefix.size() ||
            (prefix[markerEnd] != u'.' && prefix[markerEnd] != u')')) {
            return std::nullopt;
        }
        item.digits = prefix.substr(markerStart, markerEnd - markerStart);
        ++markerEnd;
    }
    item.marker = prefix.substr(markerStart, markerEnd - markerStart);
    const size_t blanksEnd = skipBlanks(prefix, markerEnd);
    if (blanksEnd == markerEnd) {
        return std::nullopt;
    }
    item.blanks = prefix.substr(markerEnd, blanksEnd - markerEnd);
    item.length = blanksEnd;
    const std::u16string_view rest = prefix.substr(blanksEnd);
    if (rest.size() >= 4 && rest[0] == u'[' && (rest[1] == u' ' || rest[1] == u'x' || rest[1] == u'X') && rest[2] == u']' &&
        isBlank(rest[3])) {
        item.taskBox = true;
        item.length = skipBlanks(prefix, blanksEnd + 3);
    }
    return item;
}

// The marker of the item after `item`: a number counted up, anything else as it stands.
std::string nextMarker(const Item& item) {
    if (item.digits.empty()) {
        return ascii(item.marker);
    }
    const std::string digits = ascii(item.digits);
    int64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size() || number == std::numeric_limits<int64_t>::max()) {
        return ascii(item.marker);
    }
    char buffer[24];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, number + 1);
    return std::string(buffer, written.ptr) + ascii(item.marker.substr(item.marker.size() - 1));
}

} // namespace

Action onReturn(std::u16string_view prefix, Context context) {
    if (context.plainText || context.inCodeBlock) {
        return Insert{"\n" + ascii(prefix.substr(0, skipBlanks(prefix, 0)))};
    }
    if (!context.selectionEmpty) {
        return Newline{};
    }
    const std::optional<Item> item = parseItem(prefix);
    if (!item) {
        return Newline{};
    }
    if (item->length == prefix.size()) {
        return EndList{static_cast<int64_t>(prefix.size())};
    }
    std::string text = "\n" + ascii(item->indentation) + nextMarker(*item) + ascii(item->blanks);
    if (item->taskBox) {
        text += "[ ] ";
    }
    return Insert{std::move(text)};
}

} // namespace scrivlet::ListContinuation
