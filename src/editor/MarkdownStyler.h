#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "appearance/EditorConfig.h"
#include "editor/CodeBlockTracker.h"
#include "text/TextStyle.h"
#include "text/TextSystem.h"

namespace scrivlet {

// Paints the Markdown source in the editor so that its structure reads at a glance: it decides,
// line by line, the roles of each run of characters, the line's paragraph role and decorations,
// and which syntax characters are hidden away from the caret. It never changes the text.
//
// Each line is styled from scratch in two stages: the block stage (code block lines, attribute
// lines, image lines, thematic breaks, headings, blurbs, quotes, list items, table rows), then for
// most lines the inline stage (see InlineStyler.h). Plain-text files get the base style only.
class MarkdownStyler final {
public:
    // Fenced code blocks as spans of whole lines [first, end).
    using LineSpan = scrivlet::LineSpan;

    const EditorConfig& config() const { return config_; }
    void setConfig(const EditorConfig& config) { config_ = config; }
    // The folder of the open document, against which image sources resolve.
    void setBaseDirectory(std::optional<std::string> folder) { baseDirectory_ = std::move(folder); }
    // The width of the text column in points, which pictures are sized to.
    double contentWidth() const { return contentWidth_; }
    void setContentWidth(double width) { contentWidth_ = width; }

    // Ascending and disjoint; empty in plain-text mode.
    const std::vector<LineSpan>& codeBlocks() const { return codeBlocks_.blocks(); }
    // Reads every line's fence anew (a new text, or plain-text mode changed). True when the blocks
    // changed.
    bool updateCodeBlocks(const StyledTextStorage& storage);
    // After an edit replaced lines [first, first + removed) of the old text by lines
    // [first, first + added) of the new one: reads only those lines and returns the lines outside
    // them whose membership in a code block changed (numbered in the new text, merged, ascending);
    // those need restyling besides the edited lines.
    std::vector<LineSpan> updateCodeBlocks(const StyledTextStorage& storage, int64_t first, int64_t removed, int64_t added);

    // What `style` gives the storage. The colours of the text and its backgrounds change nothing
    // of a line's size, so lines far from the view can do without them until they come near it:
    // in a book they are half of what is painted, and all of it costs the text view memory.
    enum class Paint : uint8_t {
        whole,
        withoutColours,
        // The colours alone, to a line painted without them.
        colours,
    };

    // Restyles lines [firstLine, endLine) (clipped to the text). `active` is the editor's active
    // range in UTF-16 code units: with a length, a line is active when its range with its
    // terminator shares a character with it or starts where it starts; a bare caret makes active
    // the line it lies on, both ends of the line included. Syntax is hidden on inactive lines only.
    void style(StyledTextStorage& storage, int64_t firstLine, int64_t endLine, TextRange active,
               Paint paint = Paint::whole) const;

    // The style of one line's text (valid UTF-8, no terminator), as `style` writes it. `hide`: the
    // line is inactive with syntax hiding on.
    LineStyle styleLine(std::string_view text, bool inCodeBlock, bool hide) const;

private:
    // With inline images on, an image line whose picture can be shown reserves room for it below
    // the line and names it for the view to draw; away from the caret with hiding on, its source
    // is hidden and only the picture remains.
    void addPicture(const StyledTextStorage& storage, int64_t line, std::string_view text, bool hide,
                    LineStyle& style) const;

    EditorConfig config_;
    std::optional<std::string> baseDirectory_;
    double contentWidth_ = 640;
    CodeBlockTracker codeBlocks_;
};

} // namespace scrivlet
