#include "editor/CodeBlockTracker.h"

#include <algorithm>
#include <string>
#include <utility>

#include "util/UnicodeText.h"

namespace scrivlet {

LineSpan aroundView(LineSpan shown, int64_t lineCount) {
    const int64_t height = std::max<int64_t>(shown.end - shown.first, 0);
    return {std::clamp<int64_t>(shown.first - height, 0, lineCount), std::clamp<int64_t>(shown.end + height, 0, lineCount)};
}

namespace {

// What a line can do to a fence, as bits.
constexpr uint8_t opensWithBackticks = 1;
constexpr uint8_t opensWithTildes = 2;
// The trimmed line is its fence character alone, so it closes a block opened with that character.
constexpr uint8_t closes = 4;

// The lines of `blocks` outside an edit that replaced lines [first, first + removed) by `added`
// lines, numbered after the edit. The parts of one block on either side of the edit may touch.
std::vector<LineSpan> outsideEdit(const std::vector<LineSpan>& blocks, int64_t first, int64_t removed, int64_t added) {
    std::vector<LineSpan> parts;
    const int64_t editEnd = first + removed;
    const int64_t shift = added - removed;
    for (const LineSpan& block : blocks) {
        if (block.first < first) {
            parts.push_back({block.first, std::min(block.end, first)});
        }
        if (block.end > editEnd) {
            parts.push_back({std::max(block.first, editEnd) + shift, block.end + shift});
        }
    }
    return parts;
}

// The lines covered by exactly one of two ascending lists of disjoint spans, merged.
std::vector<LineSpan> symmetricDifference(const std::vector<LineSpan>& a, const std::vector<LineSpan>& b) {
    // Each span toggles its list's coverage at both of its ends; each list's ends are ascending,
    // so merging the two gives all ends in order.
    const auto edgesOf = [](const std::vector<LineSpan>& spans, int list) {
        std::vector<std::pair<int64_t, int>> edges;
        edges.reserve(2 * spans.size());
        for (const LineSpan& span : spans) {
            edges.emplace_back(span.first, list);
            edges.emplace_back(span.end, list);
        }
        return edges;
    };
    const auto edgesOfA = edgesOf(a, 0);
    const auto edgesOfB = edgesOf(b, 1);
    std::vector<std::pair<int64_t, int>> edges(edgesOfA.size() + edgesOfB.size());
    std::merge(edgesOfA.begin(), edgesOfA.end(), edgesOfB.begin(), edgesOfB.end(), edges.begin());
    std::vector<LineSpan> out;
    bool covered[2] = {false, false};
    int64_t start = 0;
    for (size_t i = 0; i < edges.size();) {
        const int64_t position = edges[i].first;
        const bool differedBefore = covered[0] != covered[1];
        for (; i < edges.size() && edges[i].first == position; ++i) {
            covered[edges[i].second] = !covered[edges[i].second];
        }
        const bool differsAfter = covered[0] != covered[1];
        if (!differedBefore && differsAfter) {
            start = position;
        } else if (differedBefore && !differsAfter) {
            out.push_back({start, position});
        }
    }
    return out;
}

} // namespace

bool CodeBlockTracker::contains(int64_t line) const {
    auto after = std::upper_bound(blocks_.begin(), blocks_.end(), line,
                                  [](int64_t value, const LineSpan& block) { return value < block.first; });
    return after != blocks_.begin() && line < std::prev(after)->end;
}

uint8_t CodeBlockTracker::fenceMark(const StyledTextStorage& storage, int64_t line) {
    const std::string text = storage.lineText(line);
    const std::string_view trimmed = util::trimSpaces(text);
    if (trimmed.size() < 3) {
        return 0;
    }
    const char fence = trimmed.front();
    if ((fence != '`' && fence != '~') || trimmed[1] != fence || trimmed[2] != fence) {
        return 0;
    }
    const uint8_t opens = fence == '`' ? opensWithBackticks : opensWithTildes;
    return trimmed.find_first_not_of(fence) == std::string_view::npos ? opens | closes : opens;
}

std::vector<LineSpan> CodeBlockTracker::pairFences(const StyledTextStorage& storage) const {
    std::vector<LineSpan> blocks;
    int64_t open = -1;
    uint8_t fence = 0;
    for (const FenceLine& line : fences_) {
        if (open < 0) {
            open = line.line;
            fence = line.mark & (opensWithBackticks | opensWithTildes);
        } else if ((line.mark & closes) && (line.mark & fence)) {
            blocks.push_back({open, line.line + 1});
            open = -1;
        }
    }
    if (open >= 0) {
        // An unclosed block runs to the end of the text. An empty last line starts exactly there,
        // so it lies outside the block, as it would outside a block's character range.
        int64_t end = lineCount_;
        if (end - 1 > open && storage.lineLength(end - 1) == 0) {
            --end;
        }
        blocks.push_back({open, end});
    }
    return blocks;
}

bool CodeBlockTracker::rebuild(const StyledTextStorage& storage) {
    fences_.clear();
    lineCount_ = storage.lineCount();
    for (int64_t line = 0; line < lineCount_; ++line) {
        if (const uint8_t mark = fenceMark(storage, line)) {
            fences_.push_back({line, mark});
        }
    }
    std::vector<LineSpan> blocks = pairFences(storage);
    const bool changed = blocks != blocks_;
    blocks_ = std::move(blocks);
    return changed;
}

bool CodeBlockTracker::clear() {
    fences_.clear();
    lineCount_ = -1;
    const bool hadBlocks = !blocks_.empty();
    blocks_.clear();
    return hadBlocks;
}

std::vector<LineSpan> CodeBlockTracker::update(const StyledTextStorage& storage, int64_t first, int64_t removed,
                                               int64_t added) {
    const bool fits = lineCount_ >= 0 && first >= 0 && removed >= 0 && added >= 0 && first + removed <= lineCount_ &&
                      lineCount_ - removed + added == storage.lineCount();
    if (!fits) {
        if (rebuild(storage)) {
            return {{0, lineCount_}};
        }
        return {};
    }
    const auto byLine = [](const FenceLine& fence, int64_t line) { return fence.line < line; };
    const auto editBegin = std::lower_bound(fences_.begin(), fences_.end(), first, byLine) - fences_.begin();
    const auto editEnd = std::lower_bound(fences_.begin(), fences_.end(), first + removed, byLine) - fences_.begin();
    for (auto it = fences_.begin() + editEnd; it != fences_.end(); ++it) {
        it->line += added - removed;
    }
    std::vector<FenceLine> edited;
    for (int64_t line = first; line < first + added; ++line) {
        if (const uint8_t mark = fenceMark(storage, line)) {
            edited.push_back({line, mark});
        }
    }
    const auto at = fences_.erase(fences_.begin() + editBegin, fences_.begin() + editEnd);
    fences_.insert(at, edited.begin(), edited.end());
    lineCount_ = storage.lineCount();

    std::vector<LineSpan> old = std::move(blocks_);
    blocks_ = pairFences(storage);
    return symmetricDifference(outsideEdit(old, first, removed, added), outsideEdit(blocks_, first, added, added));
}

} // namespace scrivlet
