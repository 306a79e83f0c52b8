/*
 * Turns a selection and a marker into one edit and the selection to set after it; positions count
 * UTF-16 units, while the replacement is UTF-8.
 */
#include "editor/Wrapping.h"

#include <string>

#include "text/TextUnits.h"

namespace scrivlet::Wrapping {

std::optional<SelectionEdit> toggleWrap(std::u16string_view text, TextRange selection, std::string_view marker,
                                        bool plainText) {
    if (plainText) {
        return std::nullopt;
    }
    const std::u16string m = TextUnits::fromUtf8(marker);
    const int64_t s = selection.location;
    const int64_t n = selection.length;
    const auto length = static_cast<int64_t>(m.size());
    const auto unitsAt = [&](int64_t at, int64_t count) {
        return text.substr(static_cast<size_t>(at), static_cast<size_t>(count));
    };
    const std::string selected = TextUnits::toUtf8(unitsAt(s, n));
    // Both bounds are tested before reading: a negative start would become a huge size_t and make
    // substr throw.
    if (s >= length && s + n + length <= static_cast<int64_t>(text.size()) && unitsAt(s - length, length) == m &&
        unitsAt(s + n, length) == m) {
        // With "**" around 3 units at 2, units 0 to 7 are replaced and 3 units at 0 selected.
        return SelectionEdit{{{s - length, n + 2 * length}, selected}, {s - length, n}};
    }
    const std::string wrapped = std::string(marker) + selected + std::string(marker);
    return SelectionEdit{{selection, wrapped}, {s + length, n}};
}

} // namespace scrivlet::Wrapping
