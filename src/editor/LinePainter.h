#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "text/TextStyle.h"

namespace scrivlet {

// The character styles of one line while the styler paints it. Every byte of the line's UTF-8
// text carries a style; each paint changes one attribute over a byte range and leaves the others,
// so later passes paint over earlier ones where they meet. Ranges are [begin, end) byte offsets on
// code-point boundaries (as regular-expression matches are), clipped to the line.
class LinePainter final {
public:
    // `text` must outlive the painter.
    LinePainter(std::string_view text, const CharStyle& base);

    void setFont(size_t begin, size_t end, FontRole font);
    void setForeground(size_t begin, size_t end, StyleColor color);
    void setBackground(size_t begin, size_t end, StyleColor color);
    void setLinkUnderline(size_t begin, size_t end);
    void setStrikethrough(size_t begin, size_t end);
    // Adds traits to the characters that are not hidden: a hidden marker inside an emphasised
    // span stays hidden.
    void addTraits(size_t begin, size_t end, uint8_t traits);
    // Syntax away from the caret: hidden when `hide`, otherwise drawn in `shown`.
    void syntax(size_t begin, size_t end, bool hide, StyleColor shown = StyleColor::of(ColorField::syntax));

    // The line's runs, positions in UTF-16 code units; neighbouring runs differ.
    std::vector<StyleRun> runs() const;

private:
    template <typename Change> void paint(size_t begin, size_t end, Change change) {
        end = std::min(end, styles_.size());
        for (size_t i = begin; i < end; ++i) {
            change(styles_[i]);
        }
    }

    std::string_view text_;
    std::vector<CharStyle> styles_;
};

} // namespace scrivlet
