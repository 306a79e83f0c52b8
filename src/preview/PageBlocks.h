#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "book/ChapterCache.h"
#include "rendering/MarkdownRenderer.h"

namespace scrivlet {

struct PageSource;

// One top-level block of the preview's fragment. Its key is its HTML with every line number
// written relative to the block's first one, so a block that only moved (lines added or removed
// above it) keeps its key.
struct PageBlock {
    int firstLine = 0;
    std::string key;
};

// A rendered fragment ready for the page, cut into its blocks.
struct RenderedPage {
    // The fragment; none for a page rendered from the one before it, whose blocks' keys give
    // their HTML.
    std::string html;
    // Where each block starts in `html`, and the blocks; both empty when the page can only take
    // the fragment whole.
    std::vector<size_t> starts;
    std::vector<PageBlock> blocks;
    // What the blocks were rendered from, for rendering the next text from them; none when
    // the next render must be whole.
    std::shared_ptr<const PageSource> source;
    // The page script's update to these blocks (see blockUpdate) from the blocks `updateFrom`,
    // worked out beside the render, away from the main thread; none when it was not.
    std::shared_ptr<const std::vector<PageBlock>> updateFrom;
    std::optional<std::string> update;
};

// Cuts a rendered document into blocks, when it can be read block by block.
RenderedPage cutIntoBlocks(MarkdownRenderer::RenderedDocument document);
// The last source line of each block cutIntoBlocks makes of `document` (see
// MarkdownRenderer::RenderedDocument::blockEnds).
std::vector<int> pageBlockEnds(const MarkdownRenderer::RenderedDocument& document);
// A block's HTML again, from its key and its first line.
std::string blockHTML(const PageBlock& block);

// The book as one page, one block for each chapter's section: an edit to one chapter changes
// only its block. The whole fragment when a chapter's own HTML may reach past its section.
RenderedPage bookPage(const ChapterCache::Chapters& chapters);

// The page script's update from the blocks `shown` to `next`'s blocks: a JSON array, in page
// order, of either the HTML of a new block or [first, count, shift] — `count` shown blocks from
// index `first` on, kept, with their line numbers moved by `shift`. Blocks are matched by key,
// so only blocks whose content changed are sent.
std::string blockUpdate(const std::vector<PageBlock>& shown, const RenderedPage& next);

} // namespace scrivlet
