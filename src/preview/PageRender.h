#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "preview/PageBlocks.h"
#include "rendering/ImageCache.h"
#include "rendering/MarkdownRenderer.h"

namespace scrivlet {

// What a page's blocks were rendered from: enough to render a changed text again only around its
// change. The blocks' own HTML is in their keys.
struct PageSource {
    std::shared_ptr<const std::string> text;
    std::optional<std::string> directory;
    bool keepLineBreaks = true;
    // Where image references were looked for: the workspace's files as they were then.
    std::shared_ptr<const ImageLookup> images;
    // Each block's last source line: a block's source starts on the line after the one before it
    // ends, the first on line 1, and the last one before the footnote section ends the text. The
    // footnote section, when there is one, is the last block and has 0.
    std::vector<int> blockEnds;
    // Where the preprocessor starts afresh (see MarkuaPreprocessor::Result::freshLines): one entry
    // for each line and one for the end.
    std::vector<bool> freshLines;
    std::vector<MarkdownRenderer::Slug> slugs;
    MarkuaPreprocessor::FootnoteNumbers footnoteNumbers;
};

// The document's page, with its source. Given the blocks the page shows and their source, only
// the blocks the change reaches are rendered again, with a block on either side, and kept only
// when those come out as they were and nothing in the change reaches beyond them (footnotes, link
// definitions, heading ids, fences and Markua blocks); otherwise the whole text is rendered, as
// it is once the workspace's files have changed, which images may be found among. The
// page is the same either way, but one rendered from the page before carries no fragment (see
// RenderedPage::html). The whole text has no source when its next render must be whole too.
RenderedPage renderPage(const std::shared_ptr<const std::string>& text, const std::optional<std::string>& directory,
                        bool keepLineBreaks, const std::vector<PageBlock>* shown = nullptr,
                        const PageSource* shownSource = nullptr);

} // namespace scrivlet
