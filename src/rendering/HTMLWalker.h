#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rendering/MarkdownRenderer.h"
#include "rendering/MarkuaPreprocessor.h"

struct cmark_node;

namespace scrivlet {

// Writes the preview's HTML fragment for a cmark-gfm syntax tree, applying the Markua side
// tables of the preprocessor. One walker serves one render.
//
// The tree is walked with cmark's iterator rather than by recursion, so deeply nested input
// cannot exhaust the stack.
class HTMLWalker final {
public:
    // `meta` must outlive the walker.
    HTMLWalker(const MarkuaPreprocessor::Result& meta, std::optional<std::string> directory, bool keepLineBreaks,
               MarkdownRenderer::LocalAddresses addresses = MarkdownRenderer::LocalAddresses::mdlocal);

    // Renders a part of a larger document: its lines stand `linesAbove` lines further down, and
    // its headings' ids follow those made above it (`slugsAbove`: how often each id was made).
    void continueDocument(int linesAbove, std::unordered_map<std::string, int> slugsAbove);
    // Top-level blocks, with directives interleaved by line.
    void renderDocument(cmark_node* document);
    // The footnote section, when there are footnotes.
    void renderFootnotes();
    // Writes `node` and, as its kind requires, its children.
    void visit(cmark_node* node);
    // Writes the pending directives that lie above `line`.
    void flushDirectives(int line);

    const std::string& result() const { return result_; }
    std::string takeResult() { return std::move(result_); }
    // Where each top-level block (with the directives above it) and the footnote section start
    // in the result.
    const std::vector<size_t>& blockStarts() const { return blockStarts_; }
    // The last source line of each of those blocks; 0 for the footnote section, and the line of
    // the last directive for the directives below every block.
    const std::vector<int>& blockEnds() const { return blockEnds_; }
    // The ids made from headings' texts, in the order of the document.
    std::vector<MarkdownRenderer::Slug> takeSlugs() { return std::move(slugs_); }
    // Whether the manuscript's own HTML went into the result: its tags may open in one block and
    // close in another, so the blocks cannot be read each on its own.
    bool hasRawHTML() const { return rawHTML_; }

private:
    enum class Alignment { none, left, center, right };

    // Visits `node`; for the document, its top-level blocks with directives interleaved.
    void walk(cmark_node* node, bool document);
    // Returns false when the node was written whole and its children must be skipped.
    bool enter(cmark_node* node);
    void exit(cmark_node* node);

    void appendLineAttr(cmark_node* node);
    const Markua::AttributeList& attributesAbove(cmark_node* node) const;
    std::string makeSlug(std::string_view text, int line);
    void startBlock(int endLine);
    void renderImage(cmark_node* image, const Markua::AttributeList& attrs);
    void renderFigure(cmark_node* paragraph, cmark_node* image);
    void enterHeading(cmark_node* heading);
    void exitHeading(cmark_node* heading);
    void enterList(cmark_node* list);
    void enterItem(cmark_node* item);
    void enterTable(cmark_node* table);
    void enterCell();
    void enterCodeBlock(cmark_node* code);
    const std::string* blurbClassOf(cmark_node* quote) const;

    std::string result_;
    const MarkuaPreprocessor::Result& meta_;
    std::optional<std::string> directory_;
    bool inTableHead_ = false;
    std::vector<Alignment> columnAlignments_;
    size_t cellIndex_ = 0;
    std::unordered_map<std::string, int> usedSlugs_;
    std::vector<MarkdownRenderer::Slug> slugs_;
    int linesAbove_ = 0;
    size_t directiveIndex_ = 0;
    std::vector<size_t> blockStarts_;
    std::vector<int> blockEnds_;
    bool rawHTML_ = false;
    bool keepLineBreaks_;
    MarkdownRenderer::LocalAddresses addresses_;
};

// The plain text of a node's inline content, as used for slugs, captions and alt texts.
std::string plainText(cmark_node* node);

} // namespace scrivlet
