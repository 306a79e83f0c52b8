#include "preview/PageBlocks.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "preview/ScriptString.h"
#include "util/ParallelFor.h"

namespace scrivlet {

namespace {

constexpr std::string_view lineAttribute = "data-line";

// Where the next line number starts in `html`, from `from`; npos when there is none. The scan
// looks for the "=" (rare beside the text's letters) and checks the name before it.
size_t nextLineNumber(std::string_view html, size_t from) {
    for (size_t at = html.find('=', from); at != std::string_view::npos; at = html.find('=', at + 1)) {
        if (html.substr(0, at).ends_with(lineAttribute) && at + 1 < html.size() && html[at + 1] == '"') {
            return at + 2;
        }
    }
    return std::string_view::npos;
}

// The block's key and first line: its HTML with every line number made relative to the first.
PageBlock keyOf(std::string_view html) {
    PageBlock block;
    block.key.reserve(html.size());
    bool haveFirst = false;
    size_t copied = 0;
    for (size_t digits = nextLineNumber(html, 0); digits != std::string_view::npos; digits = nextLineNumber(html, digits)) {
        int line = 0;
        const auto [end, error] = std::from_chars(html.data() + digits, html.data() + html.size(), line);
        if (error != std::errc()) {
            continue;
        }
        if (!haveFirst) {
            block.firstLine = line;
            haveFirst = true;
        }
        block.key.append(html.substr(copied, digits - copied));
        block.key += std::to_string(line - block.firstLine);
        copied = static_cast<size_t>(end - html.data());
    }
    block.key.append(html.substr(copied));
    return block;
}

std::string_view fragmentPart(const RenderedPage& page, size_t index) {
    const size_t end = index + 1 < page.starts.size() ? page.starts[index + 1] : page.html.size();
    return std::string_view(page.html).substr(page.starts[index], end - page.starts[index]);
}

std::string pageBlockHTML(const RenderedPage& page, size_t index) {
    return page.starts.empty() ? blockHTML(page.blocks[index]) : std::string(fragmentPart(page, index));
}

// Calls `block(i, starts)` for each of the document's blocks, `starts` true for those that start
// a block of the page. Blocks that wrote nothing are left out: each goes with the block it shares
// its start with, or, at the end, with the last one.
template <typename Block> void forEachBlock(const MarkdownRenderer::RenderedDocument& document, Block block) {
    std::optional<size_t> last;
    for (size_t i = 0; i < document.blockStarts.size(); ++i) {
        const size_t start = document.blockStarts[i];
        const bool starts = start < document.html.size() && (!last || start > *last);
        if (starts) {
            last = start;
        }
        block(i, starts);
    }
}

} // namespace

RenderedPage cutIntoBlocks(MarkdownRenderer::RenderedDocument document) {
    RenderedPage page;
    if (document.separable) {
        forEachBlock(document, [&](size_t i, bool starts) {
            if (starts) {
                page.starts.push_back(document.blockStarts[i]);
            }
        });
    }
    page.html = std::move(document.html);
    if (!page.starts.empty()) {
        page.starts.front() = 0;
    }
    // A whole book's blocks are its chapters, keyed on several processors.
    page.blocks.resize(page.starts.size());
    util::parallelFor(page.starts.size(), [&](size_t i) { page.blocks[i] = keyOf(fragmentPart(page, i)); });
    return page;
}

RenderedPage bookPage(const ChapterCache::Chapters& chapters) {
    MarkdownRenderer::RenderedDocument document;
    document.separable = chapters.separable;
    const std::vector<std::string> sections = BookPage::sections(chapters.fragments, chapters.open);
    size_t size = 0;
    for (const std::string& section : sections) {
        size += section.size();
    }
    // The whole book's page is several megabytes: grown by appending, it would be copied many times.
    document.html.reserve(size);
    for (const std::string& section : sections) {
        document.blockStarts.push_back(document.html.size());
        document.html += section;
    }
    return cutIntoBlocks(std::move(document));
}

std::vector<int> pageBlockEnds(const MarkdownRenderer::RenderedDocument& document) {
    std::vector<int> ends;
    forEachBlock(document, [&](size_t i, bool starts) {
        if (starts || ends.empty()) {
            ends.push_back(document.blockEnds[i]);
        } else {
            ends.back() = std::max(ends.back(), document.blockEnds[i]);
        }
    });
    return ends;
}

std::string blockHTML(const PageBlock& block) {
    std::string html;
    html.reserve(block.key.size() + 16);
    size_t copied = 0;
    for (size_t digits = nextLineNumber(block.key, 0); digits != std::string_view::npos;
         digits = nextLineNumber(block.key, digits)) {
        int line = 0;
        const auto [end, error] = std::from_chars(block.key.data() + digits, block.key.data() + block.key.size(), line);
        if (error != std::errc()) {
            continue;
        }
        html.append(block.key, copied, digits - copied);
        html += std::to_string(line + block.firstLine);
        copied = static_cast<size_t>(end - block.key.data());
    }
    html.append(block.key, copied);
    return html;
}

std::string blockUpdate(const std::vector<PageBlock>& shown, const RenderedPage& next) {
    const auto& blocks = next.blocks;
    // Most edits touch a few blocks: what stays the same at either end is matched first, the
    // blocks between by key, in order.
    size_t head = 0;
    while (head < shown.size() && head < blocks.size() && shown[head].key == blocks[head].key) {
        ++head;
    }
    size_t tail = 0;
    while (tail < shown.size() - head && tail < blocks.size() - head &&
           shown[shown.size() - 1 - tail].key == blocks[blocks.size() - 1 - tail].key) {
        ++tail;
    }
    std::unordered_map<std::string_view, std::vector<size_t>> byKey;
    for (size_t i = head; i < shown.size() - tail; ++i) {
        byKey[shown[i].key].push_back(i);
    }
    std::unordered_map<std::string_view, size_t> used;

    std::string ops = "[";
    // The run of kept blocks being written: first shown index, count, shift.
    long runFirst = -1;
    long runCount = 0;
    long runShift = 0;
    auto closeRun = [&] {
        if (runCount > 0) {
            ops += ops.size() > 1 ? "," : "";
            ops += "[" + std::to_string(runFirst) + "," + std::to_string(runCount) + "," + std::to_string(runShift) + "]";
        }
        runCount = 0;
    };
    auto keep = [&](size_t shownIndex, size_t nextIndex) {
        const long shift = static_cast<long>(blocks[nextIndex].firstLine) - shown[shownIndex].firstLine;
        if (runCount > 0 && runFirst + runCount == static_cast<long>(shownIndex) && runShift == shift) {
            ++runCount;
            return;
        }
        closeRun();
        runFirst = static_cast<long>(shownIndex);
        runCount = 1;
        runShift = shift;
    };
    size_t nextShown = head; // kept blocks never go back up the page
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (i < head) {
            keep(i, i);
            continue;
        }
        if (i >= blocks.size() - tail) {
            keep(shown.size() - (blocks.size() - i), i);
            continue;
        }
        std::optional<size_t> match;
        if (auto found = byKey.find(blocks[i].key); found != byKey.end()) {
            size_t& candidate = used[found->first];
            while (candidate < found->second.size() && found->second[candidate] < nextShown) {
                ++candidate;
            }
            if (candidate < found->second.size()) {
                match = found->second[candidate++];
            }
        }
        if (match) {
            keep(*match, i);
            nextShown = *match + 1;
            continue;
        }
        closeRun();
        ops += ops.size() > 1 ? "," : "";
        ops += javaScriptString(pageBlockHTML(next, i));
    }
    closeRun();
    ops += "]";
    return ops;
}

} // namespace scrivlet
