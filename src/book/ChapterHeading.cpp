/*
 * Scans Markdown line by line in one pass and hands each heading to a callback, whose answer
 * decides whether the scan goes on. The two public functions differ only in their callback: one
 * stops at the first heading, the other runs to the end and filters by level. Between lines the
 * scan keeps the open fence and the previous line, because an underlined heading or a part
 * attribute spans two lines.
 */
#include "book/ChapterHeading.h"

namespace scrivlet {

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// A fence opener or closer: three or more backticks or tildes after at most three spaces.
std::optional<std::string_view> fenceOf(std::string_view line) {
    size_t indent = 0;
    while (indent < line.size() && indent < 4 && line[indent] == ' ') {
        ++indent;
    }
    // The count goes up to four so that a fourth space can be told from three; a line indented
    // that far is no fence.
    if (indent > 3 || indent >= line.size() || (line[indent] != '`' && line[indent] != '~')) {
        return std::nullopt;
    }
    size_t end = indent;
    while (end < line.size() && line[end] == line[indent]) {
        ++end;
    }
    // Only the run itself is returned, so "```cpp" gives "```"; the scan compares its character
    // and length with a later closer.
    return end - indent >= 3 ? std::optional(line.substr(indent, end - indent)) : std::nullopt;
}

struct Atx {
    int level;
    std::string_view title;
    bool closed;
};

std::optional<Atx> atxHeading(std::string_view line) {
    size_t indent = 0;
    while (indent < line.size() && indent < 4 && line[indent] == ' ') {
        ++indent;
    }
    if (indent > 3) {
        return std::nullopt;
    }
    line.remove_prefix(indent);
    int level = 0;
    while (level < static_cast<int>(line.size()) && line[static_cast<size_t>(level)] == '#') {
        ++level;
    }
    const size_t after = static_cast<size_t>(level);
    // "#tag" and a run of seven hashes are plain text, while a bare "##" passes and gives a
    // heading with an empty title.
    if (level == 0 || level > 6 || (after < line.size() && line[after] != ' ' && line[after] != '\t')) {
        return std::nullopt;
    }
    std::string_view title = trimmed(line.substr(after));
    // A closing sequence is hashes after a space (or the whole title).
    size_t hashes = title.size();
    while (hashes > 0 && title[hashes - 1] == '#') {
        --hashes;
    }
    bool closed = false;
    // "## A ##" becomes "A" and counts as closed; "# C#" keeps its hash, because no space stands
    // before it.
    if (hashes < title.size() && (hashes == 0 || title[hashes - 1] == ' ' || title[hashes - 1] == '\t')) {
        title = trimmed(title.substr(0, hashes));
        closed = true;
    }
    return Atx{level, title, closed};
}

bool isPartAttribute(std::string_view line) {
    line = trimmed(line);
    if (!line.starts_with('{') || !line.ends_with('}')) {
        return false;
    }
    const size_t key = line.find("class");
    if (key == std::string_view::npos) {
        return false;
    }
    // The search starts at the key, so a "part" that comes before "class" does not count.
    const size_t value = line.find("part", key);
    return value != std::string_view::npos;
}

// Calls `found` with each heading in order until it returns false.
template <typename Found> void scanHeadings(std::string_view markdown, Found found) {
    std::optional<std::string_view> openFence;
    std::string_view previous;
    size_t start = 0;
    int64_t number = 0;
    while (start < markdown.size()) {
        ++number;
        size_t end = markdown.find('\n', start);
        if (end == std::string_view::npos) {
            end = markdown.size();
        }
        const std::string_view line = markdown.substr(start, end - start);
        // For a last line without a newline this passes the end of the text, which ends the loop.
        start = end + 1;
        if (auto fence = fenceOf(line)) {
            // Inside a block, a fence of the other character or a shorter run is content: "```"
            // does not close a block opened with "````".
            if (!openFence) {
                openFence = fence;
            } else if (fence->front() == openFence->front() && fence->size() >= openFence->size()) {
                openFence.reset();
            }
            // Text above a block must not pair with an underline below it.
            previous = {};
            continue;
        }
        if (openFence) {
            continue;
        }
        if (auto atx = atxHeading(line)) {
            // The attribute counts only on the line directly above; a blank line between them
            // replaces it in `previous`.
            const bool part = atx->level == 1 && (atx->closed || isPartAttribute(previous));
            if (!found(ChapterHeading{std::string(atx->title), atx->level, number, part})) {
                return;
            }
            previous = {};
            continue;
        }
        // A setext heading: text underlined by "=" or "-" on the next line.
        const std::string_view text = trimmed(previous);
        const std::string_view underline = trimmed(line);
        // The underline must be one repeated character. A list item above "---" is not a title,
        // nor is an attribute line or a quote.
        if (!text.empty() && !underline.empty() &&
            underline.find_first_not_of(underline.front()) == std::string_view::npos &&
            (underline.front() == '=' || (underline.front() == '-' && !text.starts_with('-'))) && !text.starts_with('{') &&
            !text.starts_with('>')) {
            const int level = underline.front() == '=' ? 1 : 2;
            // The scan is already on the underline, so the heading's text is one line back.
            if (!found(ChapterHeading{std::string(text), level, number - 1, false})) {
                return;
            }
            previous = {};
            continue;
        }
        previous = line;
    }
}

} // namespace

std::optional<ChapterHeading> firstHeading(std::string_view markdown) {
    std::optional<ChapterHeading> first;
    scanHeadings(markdown, [&](ChapterHeading heading) {
        // Returning false ends the scan here, so the rest of a long chapter is not read.
        first = std::move(heading);
        return false;
    });
    return first;
}

std::vector<ChapterHeading> headingsOf(std::string_view markdown, int deepest) {
    std::vector<ChapterHeading> headings;
    scanHeadings(markdown, [&](ChapterHeading heading) {
        if (heading.level <= deepest) {
            headings.push_back(std::move(heading));
        }
        return true;
    });
    return headings;
}

} // namespace scrivlet
