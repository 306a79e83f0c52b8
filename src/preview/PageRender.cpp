#include "preview/PageRender.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>
#include <type_traits>

namespace scrivlet {

namespace {

int newlines(std::string_view text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// Where the line `count` lines below the one starting at `from` starts.
size_t linesDown(std::string_view text, size_t from, int count) {
    for (; count > 0; --count) {
        from = text.find('\n', from) + 1;
    }
    return from;
}

// Where the line `count` lines above the one starting at `from` starts.
size_t linesUp(std::string_view text, size_t from, int count) {
    for (; count > 0; --count) {
        const size_t newline = from >= 2 ? text.rfind('\n', from - 2) : std::string_view::npos;
        from = newline == std::string_view::npos ? 0 : newline + 1;
    }
    return from;
}

// The lines that differ between two texts: from `firstLine` on in both, up to `lastBefore` in the
// text before and `lastNow` in the text now; the lines after them are the same in both.
struct Change {
    int firstLine = 1;
    int lastBefore = 0;
    int lastNow = 0;
    // Where the first changed line starts, and where the line after the last one starts in each
    // text; npos when the change goes to the end.
    size_t start = 0;
    size_t endBefore = std::string_view::npos;
    size_t endNow = std::string_view::npos;
};

// How many characters two texts have in common at their start, and at their end (at most `limit`):
// compared a page at a time, the characters one by one only in the page that differs.
constexpr size_t comparePage = 4096;

size_t commonStart(std::string_view a, std::string_view b) {
    const size_t limit = std::min(a.size(), b.size());
    size_t same = 0;
    while (same + comparePage <= limit && std::memcmp(a.data() + same, b.data() + same, comparePage) == 0) {
        same += comparePage;
    }
    while (same < limit && a[same] == b[same]) {
        ++same;
    }
    return same;
}

size_t commonEnd(std::string_view a, std::string_view b, size_t limit) {
    size_t same = 0;
    while (same + comparePage <= limit && std::memcmp(a.data() + a.size() - same - comparePage,
                                                      b.data() + b.size() - same - comparePage, comparePage) == 0) {
        same += comparePage;
    }
    while (same < limit && a[a.size() - 1 - same] == b[b.size() - 1 - same]) {
        ++same;
    }
    return same;
}

Change changeBetween(std::string_view before, std::string_view now) {
    Change change;
    const size_t shorter = std::min(before.size(), now.size());
    const size_t same = commonStart(before, now);
    const size_t lineEnd = same == 0 ? std::string_view::npos : before.rfind('\n', same - 1);
    change.start = lineEnd == std::string_view::npos ? 0 : lineEnd + 1;
    change.firstLine = 1 + newlines(before.substr(0, change.start));
    const size_t tail = commonEnd(before, now, shorter - change.start);
    // The lines after the change start after the first line feed of the common end.
    const size_t newline = before.find('\n', before.size() - tail);
    if (newline == std::string_view::npos) {
        change.lastBefore = change.firstLine + newlines(before.substr(change.start));
        change.lastNow = change.firstLine + newlines(now.substr(change.start));
        return change;
    }
    change.endBefore = newline + 1;
    change.endNow = change.endBefore + now.size() - before.size();
    change.lastBefore = change.firstLine + newlines(before.substr(change.start, newline - change.start));
    change.lastNow = change.firstLine + newlines(now.substr(change.start, change.endNow - 1 - change.start));
    return change;
}

// Whether the blocks before the footnote section end on lines one after another, as they must for
// their sources to follow each other; a paragraph the table extension cut from a table has no line.
bool inOrder(const std::vector<int>& ends, size_t notes) {
    return ends.size() > notes && ends.front() >= 1 && std::is_sorted(ends.begin(), ends.end() - static_cast<long>(notes));
}

std::shared_ptr<const PageSource> sourceOf(const MarkdownRenderer::RenderedDocument& document,
                                           const std::shared_ptr<const std::string>& text,
                                           const std::optional<std::string>& directory, bool keepLineBreaks,
                                           std::shared_ptr<const ImageLookup> images) {
    // Link definitions reach every block, and a lone carriage return ends a line for the parser
    // but not for the preprocessor.
    if (!document.separable || document.mayDefineLinks || text->find('\r') != std::string::npos) {
        return nullptr;
    }
    auto source = std::make_shared<PageSource>();
    source->blockEnds = pageBlockEnds(document);
    const size_t notes = document.footnoteNumbers.empty() ? 0 : 1;
    if (source->blockEnds.size() <= notes) {
        return nullptr;
    }
    if (notes) {
        source->blockEnds.back() = 0;
    }
    const int lines = static_cast<int>(document.freshLines.size()) - 1;
    source->blockEnds[source->blockEnds.size() - 1 - notes] = lines;
    if (!inOrder(source->blockEnds, notes)) {
        return nullptr;
    }
    source->text = text;
    source->directory = directory;
    source->keepLineBreaks = keepLineBreaks;
    source->images = std::move(images);
    source->freshLines = document.freshLines;
    source->slugs = document.slugs;
    source->footnoteNumbers = document.footnoteNumbers;
    return source;
}

RenderedPage wholePage(const std::shared_ptr<const std::string>& text, const std::optional<std::string>& directory,
                       bool keepLineBreaks) {
    std::shared_ptr<const ImageLookup> images = ImageCache::lookup();
    MarkdownRenderer::RenderedDocument document = MarkdownRenderer::renderDocument(*text, directory, keepLineBreaks);
    std::shared_ptr<const PageSource> source = sourceOf(document, text, directory, keepLineBreaks, std::move(images));
    RenderedPage page = cutIntoBlocks(std::move(document));
    if (!page.blocks.empty()) {
        page.source = std::move(source);
    }
    return page;
}

// Whether the preprocessor read the last `lines` lines of two texts alike.
bool sameEnd(const MarkuaPreprocessor::Result& a, const MarkuaPreprocessor::Result& b, int lines) {
    const int aLines = static_cast<int>(a.freshLines.size()) - 1;
    const int bLines = static_cast<int>(b.freshLines.size()) - 1;
    const int aFrom = aLines - lines + 1;
    const int bFrom = bLines - lines + 1;
    const auto end = [](const std::string& markdown, int lines) {
        return lines == 0 ? std::string_view()
                          : std::string_view(markdown).substr(linesUp(markdown, markdown.size() + 1, lines));
    };
    if (!std::equal(a.freshLines.end() - lines - 1, a.freshLines.end(), b.freshLines.end() - lines - 1) ||
        end(a.markdown, lines) != end(b.markdown, lines)) {
        return false;
    }
    const auto tableEnd = [](const auto& table, int from) {
        std::vector<std::pair<int, typename std::decay_t<decltype(table)>::mapped_type>> entries;
        for (auto it = table.lower_bound(from); it != table.end(); ++it) {
            entries.emplace_back(it->first - from, it->second);
        }
        return entries;
    };
    const auto directivesEnd = [](const std::vector<MarkuaPreprocessor::Directive>& directives, int from) {
        std::vector<MarkuaPreprocessor::Directive> entries;
        for (const auto& directive : directives) {
            if (directive.line >= from) {
                entries.push_back({directive.line - from, directive.name});
            }
        }
        return entries;
    };
    return tableEnd(a.attributes, aFrom) == tableEnd(b.attributes, bFrom) &&
           tableEnd(a.blurbClass, aFrom) == tableEnd(b.blurbClass, bFrom) &&
           directivesEnd(a.directives, aFrom) == directivesEnd(b.directives, bFrom);
}

std::optional<RenderedPage> splice(const std::shared_ptr<const std::string>& text, const std::vector<PageBlock>& shown,
                                   const PageSource& old) {
    const std::string_view before = *old.text;
    const std::string_view now = *text;
    const std::vector<int>& ends = old.blockEnds;
    const size_t notes = old.footnoteNumbers.empty() ? 0 : 1;
    if (shown.size() != ends.size() || shown.size() <= notes) {
        return std::nullopt;
    }
    const size_t regions = shown.size() - notes;
    const int oldLines = static_cast<int>(old.freshLines.size()) - 1;
    const Change change = changeBetween(before, now);
    const int shift = change.lastNow - change.lastBefore;
    const auto regionOf = [&](int line) {
        return static_cast<size_t>(std::lower_bound(ends.begin(), ends.begin() + static_cast<long>(regions), line) -
                                   ends.begin());
    };
    const auto regionStart = [&](size_t region) { return region == 0 ? 1 : ends[region - 1] + 1; };

    // Where the line after `line` starts in the text before.
    const auto lineAfter = [&](int line) { return linesDown(before, change.endBefore, line - change.lastBefore); };

    // The blocks around the changed lines and the lines beside them, a block above them, and
    // blocks below them over two lines at least, as attributes reach two lines down. The part
    // starts where the preprocessor reads as from the start of a text, and ends before an empty
    // line, which it reads as from the start once no fence or block is open.
    const size_t first = regionOf(std::max(1, change.firstLine - 1));
    const size_t last = std::max(first, regionOf(std::min(oldLines, change.lastBefore + 1)));
    // Nor may the attributes of the two lines above reach its first block: every attribute list
    // holds a "{".
    const auto startOf = [&](size_t region) {
        return linesUp(before, change.start, change.firstLine - regionStart(region));
    };
    const auto startsAfresh = [&](size_t region) {
        const size_t start = startOf(region);
        return old.freshLines[static_cast<size_t>(regionStart(region) - 1)] &&
               before.substr(linesUp(before, start, 2), start - linesUp(before, start, 2)).find('{') ==
                   std::string_view::npos;
    };
    size_t begin = first == 0 ? 0 : first - 1;
    while (begin > 0 && !startsAfresh(begin)) {
        --begin;
    }
    const auto endsBeforeEmptyLine = [&](size_t end) {
        const int line = ends[end - 1];
        if (line == oldLines) {
            return true;
        }
        const size_t next = lineAfter(line);
        return old.freshLines[static_cast<size_t>(line)] && (next == before.size() || before[next] == '\n');
    };
    size_t end = last + 1;
    while (end < regions && (ends[end - 1] - ends[last] < 2 || !endsBeforeEmptyLine(end))) {
        ++end;
    }
    if (!endsBeforeEmptyLine(end)) {
        return std::nullopt;
    }
    const size_t below = end - last - 1;
    const int firstLine = regionStart(begin);
    const int lastLine = ends[end - 1];

    const size_t partStart = startOf(begin);
    std::string_view partBefore = before.substr(partStart);
    std::string_view partNow = now.substr(partStart);
    if (lastLine < oldLines) {
        const size_t after = lineAfter(lastLine);
        partBefore = before.substr(partStart, after - 1 - partStart);
        partNow = now.substr(partStart, after + now.size() - before.size() - 1 - partStart);
    }
    if (partNow.find('\r') != std::string_view::npos) {
        return std::nullopt;
    }
    const MarkuaPreprocessor::Result metaBefore = MarkuaPreprocessor::process(partBefore, &old.footnoteNumbers);
    const MarkuaPreprocessor::Result metaNow = MarkuaPreprocessor::process(partNow, &old.footnoteNumbers);
    // The footnotes stay as they were, numbers and section; the lines below are read as before.
    if (metaNow.footnoteReferences != metaBefore.footnoteReferences ||
        metaNow.footnoteDefinitions != metaBefore.footnoteDefinitions ||
        (lastLine < oldLines && !metaNow.freshLines.back()) || MarkdownRenderer::mayDefineLinks(metaNow.markdown) ||
        !sameEnd(metaBefore, metaNow, lastLine - ends[last])) {
        return std::nullopt;
    }

    MarkdownRenderer::Surroundings surroundings{firstLine - 1, {}};
    for (const MarkdownRenderer::Slug& slug : old.slugs) {
        if (slug.line >= firstLine) {
            break;
        }
        ++surroundings.slugsAbove[slug.base];
    }
    MarkdownRenderer::RenderedDocument document =
        MarkdownRenderer::renderPart(metaNow, old.directory, old.keepLineBreaks, std::move(surroundings));
    if (!document.separable) {
        return std::nullopt;
    }
    std::vector<MarkdownRenderer::Slug> slugs = std::move(document.slugs);
    std::vector<int> partEnds = pageBlockEnds(document);
    RenderedPage part = cutIntoBlocks(std::move(document));
    const size_t above = first - begin;
    // A page of the footnote section alone is rendered whole, as it has no source.
    if (part.blocks.size() != partEnds.size() || part.blocks.size() < above + below ||
        part.blocks.size() + begin + regions - end == 0) {
        return std::nullopt;
    }
    if (end == regions && !partEnds.empty()) {
        partEnds.back() = oldLines + shift;
    }
    // The blocks on either side come out as they were, moved by the lines the change added.
    const auto same = [&](size_t partIndex, size_t shownIndex, int by) {
        return part.blocks[partIndex].key == shown[shownIndex].key &&
               part.blocks[partIndex].firstLine == shown[shownIndex].firstLine + by &&
               partEnds[partIndex] == ends[shownIndex] + by;
    };
    if (above > 0 && !same(0, begin, 0)) {
        return std::nullopt;
    }
    for (size_t i = 0; i < below; ++i) {
        if (!same(part.blocks.size() - below + i, last + 1 + i, shift)) {
            return std::nullopt;
        }
    }
    // Heading ids below the part are numbered on from those in it.
    std::map<std::string_view, int> changedIds;
    for (const MarkdownRenderer::Slug& slug : old.slugs) {
        if (slug.line >= firstLine && slug.line <= lastLine) {
            ++changedIds[slug.base];
        }
    }
    for (const MarkdownRenderer::Slug& slug : slugs) {
        --changedIds[slug.base];
    }
    for (const MarkdownRenderer::Slug& slug : old.slugs) {
        if (slug.line > lastLine) {
            if (auto found = changedIds.find(slug.base); found != changedIds.end() && found->second != 0) {
                return std::nullopt;
            }
        }
    }

    RenderedPage page;
    auto source = std::make_shared<PageSource>();
    source->text = text;
    source->directory = old.directory;
    source->keepLineBreaks = old.keepLineBreaks;
    source->images = old.images;
    source->footnoteNumbers = old.footnoteNumbers;
    page.blocks.reserve(shown.size() - (end - begin) + part.blocks.size());
    source->blockEnds.reserve(page.blocks.capacity());
    page.blocks.insert(page.blocks.end(), shown.begin(), shown.begin() + static_cast<long>(begin));
    source->blockEnds.insert(source->blockEnds.end(), ends.begin(), ends.begin() + static_cast<long>(begin));
    std::move(part.blocks.begin(), part.blocks.end(), std::back_inserter(page.blocks));
    source->blockEnds.insert(source->blockEnds.end(), partEnds.begin(), partEnds.end());
    for (size_t i = end; i < shown.size(); ++i) {
        const int by = i < regions ? shift : 0;
        page.blocks.push_back({shown[i].firstLine + (shown[i].firstLine > 0 ? by : 0), shown[i].key});
        source->blockEnds.push_back(i < regions ? ends[i] + by : 0);
    }
    source->freshLines.reserve(old.freshLines.size() + static_cast<size_t>(std::max(shift, 0)));
    source->freshLines.insert(source->freshLines.end(), old.freshLines.begin(), old.freshLines.begin() + firstLine - 1);
    source->freshLines.insert(source->freshLines.end(), metaNow.freshLines.begin(), metaNow.freshLines.end() - 1);
    source->freshLines.insert(source->freshLines.end(), old.freshLines.begin() + lastLine, old.freshLines.end());
    for (const MarkdownRenderer::Slug& slug : old.slugs) {
        if (slug.line < firstLine) {
            source->slugs.push_back(slug);
        }
    }
    source->slugs.insert(source->slugs.end(), slugs.begin(), slugs.end());
    for (const MarkdownRenderer::Slug& slug : old.slugs) {
        if (slug.line > lastLine) {
            source->slugs.push_back({slug.line + shift, slug.base});
        }
    }
    if (!inOrder(source->blockEnds, notes)) {
        return std::nullopt;
    }
    page.source = std::move(source);
    return page;
}

} // namespace

RenderedPage renderPage(const std::shared_ptr<const std::string>& text, const std::optional<std::string>& directory,
                        bool keepLineBreaks, const std::vector<PageBlock>* shown, const PageSource* shownSource) {
    if (shown && shownSource && shownSource->directory == directory && shownSource->keepLineBreaks == keepLineBreaks &&
        shownSource->images == ImageCache::lookup()) {
        if (std::optional<RenderedPage> page = splice(text, *shown, *shownSource)) {
            return std::move(*page);
        }
    }
    return wholePage(text, directory, keepLineBreaks);
}

} // namespace scrivlet
