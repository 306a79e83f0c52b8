#include "editor/PlaceholderJump.h"

#include <string>

#include "rendering/Markua.h"
#include "text/LineMatcher.h"
#include "text/TextUnits.h"

namespace scrivlet::PlaceholderJump {
namespace {

// The first note of `line` that starts at or after `from`.
std::optional<TextRange> firstNoteInLine(const LineTable& text, int64_t line, int64_t from) {
    const int64_t start = text.lineStart(line);
    const std::u16string_view lineUnits =
        text.units().substr(static_cast<size_t>(start), static_cast<size_t>(text.lineLength(line)));
    // Most lines hold no bracket at all; they are not converted.
    if (lineUnits.find(u'[') == std::u16string_view::npos) {
        return std::nullopt;
    }
    const std::string utf8 = text.lineText(line);
    TextUnits::OffsetCounter units(utf8);
    std::optional<TextRange> found;
    LineMatcher(utf8).forEach(Markua::placeholder(), [&](const util::IcuRegex::Match& match) {
        if (found) {
            return;
        }
        const int64_t location = start + units.at(match.ranges[0].begin);
        if (location >= from) {
            found = TextRange{location, start + units.at(match.ranges[0].end) - location};
        }
    });
    return found;
}

} // namespace

std::optional<TextRange> nextPlaceholder(const LineTable& text, TextRange selection) {
    const int64_t from = selection.location + selection.length;
    const int64_t fromLine = text.lineAt(from);
    for (int64_t line = fromLine; line < text.lineCount(); ++line) {
        if (auto note = firstNoteInLine(text, line, from)) {
            return note;
        }
    }
    // Wrapping around: the lines after `fromLine` were searched already.
    for (int64_t line = 0; line <= fromLine; ++line) {
        if (auto note = firstNoteInLine(text, line, 0)) {
            return note;
        }
    }
    return std::nullopt;
}

} // namespace scrivlet::PlaceholderJump
