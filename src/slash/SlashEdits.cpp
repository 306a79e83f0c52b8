/*
 * Computes the text edits behind the slash commands; nothing here changes the text. Most functions
 * take the trigger's range and return the replacement together with the selection to set once it
 * has been made. Strings are built in UTF-8 while positions count UTF-16 units, so each caret
 * offset goes through Utf16::length. insert() is the common last step: templates, blocks, footnote
 * references and images become an Insertion or two strings first, whereas linePrefix() rewrites
 * the whole line itself.
 */
#include "slash/SlashEdits.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#include "text/TextUnits.h"
#include "util/IcuRegex.h"
#include "util/Paths.h"
#include "util/UnicodeText.h"
#include "util/Utf16.h"

namespace scrivlet::SlashEdits {

namespace {

// Indentation (group 1) and an existing block prefix (group 2): a heading marker, a task-list
// item, a bullet, an ordered-list number, a quote marker or a blurb prefix.
const util::IcuRegex& blockPrefix() {
    // The order of the alternatives matters: the task item stands before the plain bullet, or "- [
    // ] milk" would lose just its "- ". Group 2 is optional, so that a line without a prefix still
    // yields its indentation. Heading and list markers need a blank after them, which leaves
    // "#tag" alone.
    static const util::IcuRegex pattern(
        R"(^([ \t]*)(#{1,6}[ \t]+|[-*+][ \t]+\[[ xX]\][ \t]+|[-*+][ \t]+|\d+[.)][ \t]+|>[ \t]?|[ABCDEGIQTWX]>[ \t]?)?)");
    return pattern;
}

bool isBlank(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' ' || c == u'\t'; });
}

// The trigger's line up to the trigger, and from the end of the query to the line's end.
struct Surroundings {
    std::u16string_view before;
    std::u16string_view after;
};

Surroundings surroundings(const LineTable& lines, TextRange trigger) {
    const int64_t line = lines.lineAt(trigger.location);
    const int64_t start = lines.lineStart(line);
    const int64_t end = start + lines.lineLength(line);
    const int64_t queryEnd = trigger.location + trigger.length;
    const std::u16string_view units = lines.units();
    // A query that reaches the line's end, or beyond it, leaves nothing after it; the comparison
    // also keeps the unsigned length from wrapping around.
    return {units.substr(static_cast<size_t>(start), static_cast<size_t>(trigger.location - start)),
            queryEnd < end ? units.substr(static_cast<size_t>(queryEnd), static_cast<size_t>(end - queryEnd))
                           : std::u16string_view()};
}

// C0 controls, DEL and the C1 controls (U+0080–U+009F, bytes C2 80–C2 9F in UTF-8).
bool holdsControl(std::string_view utf8) {
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x20 || byte == 0x7F) {
            return true;
        }
        // U+0085 is C2 85 and is caught; the no-break space U+00A0 is C2 A0 and passes.
        if (byte == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
            return true;
        }
    }
    return false;
}

// Empty pieces are dropped: "/a//b/" gives "a" and "b". The results are views into `path`, which
// must outlive them.
std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> result;
    size_t at = 0;
    while (at <= path.size()) {
        // Without a further slash the piece runs to the end, and `at` then moves beyond the size,
        // which ends the loop.
        const size_t slash = std::min(path.find('/', at), path.size());
        if (slash > at) {
            result.push_back(path.substr(at, slash - at));
        }
        at = slash + 1;
    }
    return result;
}

std::string percentEncoded(std::string_view bytes) {
    std::string result;
    for (const char c : bytes) {
        char escape[4];
        // The cast keeps a byte above 7F from being widened to a negative int, which would print
        // more than two digits. A blank becomes "%20".
        std::snprintf(escape, sizeof escape, "%%%02X", static_cast<unsigned char>(c));
        result += escape;
    }
    return result;
}

} // namespace

Insertion fromTemplate(std::string_view text) {
    Insertion result;
    bool marked = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i, 2) == "$0") {
            marked = true;
            ++i;
            continue;
        }
        (marked ? result.after : result.before) += text[i];
    }
    return result;
}

SelectionEdit insert(TextRange range, const Insertion& insertion) {
    // The caret is given in positions of the text after the replacement, and in UTF-16 units
    // rather than bytes of `before`.
    return {{range, insertion.before + insertion.after}, {range.location + Utf16::length(insertion.before), 0}};
}

SelectionEdit block(const LineTable& lines, TextRange trigger, std::string_view text) {
    const Surroundings around = surroundings(lines, trigger);
    Insertion insertion = fromTemplate(text);
    // The line feed goes into `before`, so that the caret counts it. For a divider typed at
    // position 4 after other text, `before` is "\n---\n" and the caret lands at 9.
    if (!isBlank(around.before)) {
        insertion.before.insert(0, "\n");
    }
    if (!isBlank(around.after)) {
        insertion.after += "\n";
    }
    return insert(trigger, insertion);
}

// Replaces the whole line, not just the trigger. With "# " on "- milk /h1", removing the trigger
// leaves "- milk ", the pattern takes "- ", and the new line is "# milk " with the caret at 7, its
// end.
SelectionEdit linePrefix(const LineTable& lines, TextRange trigger, std::string_view prefix) {
    const int64_t line = lines.lineAt(trigger.location);
    const int64_t start = lines.lineStart(line);
    const int64_t length = lines.lineLength(line);
    std::u16string content(lines.units().substr(static_cast<size_t>(start), static_cast<size_t>(length)));
    const int64_t at = std::clamp<int64_t>(trigger.location - start, 0, length);
    // The trigger has to go before the pattern is applied, or a slash typed ahead of an existing
    // marker would hide that marker.
    content.erase(static_cast<size_t>(at), static_cast<size_t>(std::min(trigger.length, length - at)));
    const std::string stripped = TextUnits::toUtf8(content);
    const auto match = blockPrefix().firstMatch(stripped);
    const std::string indent(match ? match->group(stripped, 1) : std::string_view());
    const size_t matched = match ? match->ranges[0].end : 0;
    const std::string rest = stripped.substr(matched);
    const int64_t matchedUnits = Utf16::length(std::string_view(stripped).substr(0, matched));
    // A slash inside the old indentation or prefix puts the caret directly after the new prefix,
    // and the caret never goes beyond the line's remaining text.
    const int64_t caret = start + Utf16::length(indent) + Utf16::length(prefix) +
                          std::min(Utf16::length(rest), std::max<int64_t>(trigger.location - start - matchedUnits, 0));
    return {{{start, length}, indent + std::string(prefix) + rest}, {caret, 0}};
}

// Gaps are not filled: labels 1 and 5 give 6. Labels that aren't plain numbers, such as "[^note]"
// or "[^]", don't count.
int64_t nextFootnoteNumber(std::u16string_view units) {
    constexpr int64_t most = std::numeric_limits<int64_t>::max();
    int64_t largest = 0;
    for (size_t at = units.find(u"[^"); at != std::u16string_view::npos; at = units.find(u"[^", at + 2)) {
        size_t i = at + 2;
        int64_t value = 0;
        bool fits = true;
        for (; i < units.size() && units[i] >= u'0' && units[i] <= u'9'; ++i) {
            const int digit = units[i] - u'0';
            // Tested before multiplying, since overflow of a signed integer is undefined. Once
            // false, `fits` stays false for the rest of the label.
            fits = fits && value <= (most - digit) / 10;
            value = fits ? value * 10 + digit : value;
        }
        // A label whose successor would not fit is passed over like one that does not fit.
        if (i > at + 2 && i < units.size() && units[i] == u']' && fits && value < most) {
            largest = std::max(largest, value);
        }
    }
    return largest + 1;
}

Footnote footnote(const LineTable& lines, TextRange trigger) {
    const std::string label = "[^" + std::to_string(nextFootnoteNumber(lines.units())) + "]";
    const SelectionEdit reference = insert(trigger, {label, ""});
    // The last two characters of the text once the reference is in.
    const std::u16string_view rest = lines.units().substr(static_cast<size_t>(trigger.location + trigger.length));
    std::u16string ending = TextUnits::fromUtf8(label);
    // The label stands in front because the text may end with it: with nothing after the trigger,
    // the ending is "]" and a full blank line is added. One line feed after it calls for one more,
    // two for none.
    ending += rest.substr(rest.size() - std::min<size_t>(rest.size(), 2));
    const std::string separator = ending.ends_with(u"\n\n") ? "" : ending.ends_with(u"\n") ? "\n" : "\n\n";
    // This is the length once the reference is in, so the definition must be applied second. "Hi
    // /fn" has 6 units; replacing 3 by "[^1]" makes 7, and the definition goes in there.
    const int64_t length = lines.length() - trigger.length + Utf16::length(label);
    return {reference, {{length, 0}, separator + label + ": "}};
}

std::string relativePath(const std::optional<std::string>& base, const std::string& target) {
    if (!base) {
        return target;
    }
    const std::string basePath = util::standardizedPath(*base);
    const std::string targetPath = util::standardizedPath(target);
    const auto from = components(basePath);
    const auto to = components(targetPath);
    // Whole components are compared, so "/book" is no parent of "/bookshelf". From "/book/text" to
    // "/book/Images/a.png" one component is shared, which gives "../Images/a.png".
    size_t common = 0;
    while (common < from.size() && common < to.size() && from[common] == to[common]) {
        ++common;
    }
    std::string result;
    auto append = [&](std::string_view part) {
        result += result.empty() ? "" : "/";
        result += part;
    };
    for (size_t i = common; i < from.size(); ++i) {
        append("..");
    }
    for (size_t i = common; i < to.size(); ++i) {
        append(to[i]);
    }
    return result;
}

std::string destination(std::string_view path) {
    const bool angled = path.find_first_of(" ()<>") != std::string_view::npos;
    // Image sources are read with the blanks around them trimmed: those are encoded.
    const std::string_view trimmed = util::trimSpaces(path);
    // `trimmed` is a view into `path`, so the pointer difference is the number of leading blanks.
    // If nothing but blanks is there, the whole path counts as leading and the tail below is
    // empty, so nothing is encoded twice.
    const size_t lead = trimmed.empty() ? path.size() : static_cast<size_t>(trimmed.data() - path.data());
    std::string result = angled ? "<" : "";
    // Only the blanks at the ends are encoded, the inner ones rely on the brackets: " a&b (1).png"
    // becomes "<%20a%26b (1).png>".
    result += percentEncoded(path.substr(0, lead));
    for (const char c : trimmed) {
        switch (c) {
        case '\\': result += "\\\\"; break;
        case '&': result += "%26"; break;
        case '<': result += "\\<"; break;
        case '>': result += "\\>"; break;
        case '%': result += "%25"; break;
        default: result += c;
        }
    }
    result += percentEncoded(path.substr(std::min(path.size(), lead + trimmed.size())));
    result += angled ? ">" : "";
    return result;
}

std::string escapedAltText(std::string_view text) {
    std::string result;
    for (const char c : text) {
        if (c == '[' || c == ']' || c == '\\') {
            result += '\\';
        }
        result += c;
    }
    return result;
}

std::variant<SelectionEdit, std::string> image(const LineTable& lines, TextRange trigger, bool leanpub,
                                               const std::optional<std::string>& documentDirectory,
                                               const std::string& chosenPath) {
    if (!util::isValidUtf8(chosenPath)) {
        return std::string("The picture can’t be inserted: its file name is not valid UTF-8.");
    }
    if (holdsControl(chosenPath)) {
        return std::string("The picture can’t be inserted: its file name holds a control character.");
    }
    std::string name(util::lastComponent(chosenPath));
    // A name whose only dot comes first, such as ".png", stays whole, so that the alternative text
    // isn't empty.
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
        name.erase(dot);
    }
    const std::string alt = escapedAltText(name);
    const std::string target = "(" + destination(relativePath(documentDirectory, chosenPath)) + ")";
    // The caret lands in the empty caption of the figure form, before the alternative text of the
    // plain one.
    Insertion insertion = leanpub ? Insertion{"{width: 80%, caption: \"", "\"}\n![" + alt + "]" + target}
                                  : Insertion{"![", alt + "]" + target};
    if (!isBlank(surroundings(lines, trigger).before)) {
        insertion.before.insert(0, "\n");
    }
    // Unlike in block(), this is added whatever follows the trigger, so the image's line ends here
    // in any case.
    insertion.after += "\n";
    return insert(trigger, insertion);
}

} // namespace scrivlet::SlashEdits
