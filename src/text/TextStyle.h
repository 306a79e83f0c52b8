#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "appearance/ThemeColors.h"

namespace scrivlet {

// What the styler paints, as roles rather than concrete fonts and colours: a role's font follows
// the configured family and size, and its colour the theme, so changing those changes what a
// role looks like without touching the text's styling.

// The face a run of text is drawn in.
enum class FontRole : uint8_t {
    body,     // the configured family at the configured size
    heading1, // bold, at the size of the heading's level (scaled when headings scale)
    heading2,
    heading3,
    heading4,
    heading5,
    heading6,
    code,      // monospaced at 0.92 of the size (code spans, code blocks, table rows)
    attribute, // monospaced at 0.82 of the size (attribute lines)
    quote,     // italic body, upright when the configured family is monospaced
    plain,     // plain-text files: monospaced, 2 points smaller, not below 11
};

// Extra traits on top of a role's own (a heading is already bold).
enum FontTraits : uint8_t { noTraits = 0, italicTrait = 1, boldTrait = 2 };

// A colour: none, a field of the current theme, or a fixed sRGB colour (blurb colours).
struct StyleColor {
    enum class Kind : uint8_t { none, field, fixed };
    Kind kind = Kind::none;
    ColorField field = ColorField::text;
    uint32_t rgb = 0;

    static StyleColor of(ColorField f) { return {Kind::field, f, 0}; }
    static StyleColor fixed(uint32_t value) { return {Kind::fixed, ColorField::text, value}; }
    bool operator==(const StyleColor&) const = default;
};

// The look of a run of characters within one line.
struct CharStyle {
    FontRole font = FontRole::body;
    uint8_t traits = noTraits;
    StyleColor foreground = StyleColor::of(ColorField::text);
    StyleColor background;
    // Underlined in the link colour at 35 % opacity.
    bool linkUnderline = false;
    bool strikethrough = false;
    // Syntax hidden away from the caret: takes no room and is not drawn, but stays in the text.
    bool hidden = false;

    bool operator==(const CharStyle&) const = default;
};

// The look of a whole line (paragraph metrics), which applies to its terminator too.
enum class ParagraphRole : uint8_t {
    body,     // line height 1.5
    plain,    // line height 1.3
    code,     // line height 1.35, code background through the line end
    heading1, // line height 1.3, space before = heading size × 0.5 (levels 1–2) or × 0.25 (3–6)
    heading2,
    heading3,
    heading4,
    heading5,
    heading6,
    quote,   // line height 1.5, indented 22 points (block quotes and blurbs)
    rule,    // a hidden thematic break: line height 1.5, 12 points before, 24 after
    list,    // line height 1.5, wrapped lines hang under the item's text (see `hangingPrefix`)
    picture, // an image line showing its picture: 6 points before, the picture's height + 22 after
};

struct ParagraphStyle {
    ParagraphRole role = ParagraphRole::body;
    // For a list item: the item's prefix (indentation, marker, blanks, task box), whose width in
    // the body font is how far wrapped lines are indented.
    std::string hangingPrefix;
    // For a picture line: the height the picture is drawn at, in points.
    int pictureHeight = 0;
    bool operator==(const ParagraphStyle&) const = default;
};

// What the text view draws for a line besides its characters.
struct LineDecoration {
    enum class Bar : uint8_t { none, quote, blurb };
    // A bar beside a block quote line, or beside a blurb line in the blurb's colour.
    Bar bar = Bar::none;
    StyleColor barColor;
    // A drawn rule in place of a hidden thematic break.
    bool rule = false;
    // The picture an image line shows below itself: its file, and the share of the column's width
    // it asks for (0: its natural size, never wider than the column).
    std::string picturePath;
    double widthFraction = 0;
    bool operator==(const LineDecoration&) const = default;
};

// A run of one style; `location` counts UTF-16 code units from the line's start.
struct StyleRun {
    int64_t location = 0;
    int64_t length = 0;
    CharStyle style;
    bool operator==(const StyleRun&) const = default;
};

// The complete styling of one line: later passes have already painted over earlier ones, so the
// runs are flat. They cover the line's characters (terminator excluded) in order, without gaps,
// and neighbouring runs differ. An empty line has no runs.
struct LineStyle {
    ParagraphStyle paragraph;
    std::vector<StyleRun> runs;
    LineDecoration decoration;
    bool operator==(const LineStyle&) const = default;
};

// The text as the styler reads and paints it, line by line. Lines end at "\n", "\r", "\r\n" or
// U+2029 (the text view's paragraph breaks); positions are UTF-16 code units of the whole text.
class StyledTextStorage {
public:
    virtual ~StyledTextStorage() = default;
    virtual int64_t length() const = 0;
    // At least 1: an empty text has one empty line.
    virtual int64_t lineCount() const = 0;
    // The line holding `location`; the end of the text belongs to the last line.
    virtual int64_t lineAt(int64_t location) const = 0;
    // Where line `line` starts, and its length without the terminator.
    virtual int64_t lineStart(int64_t line) const = 0;
    virtual int64_t lineLength(int64_t line) const = 0;
    // The line's text without its terminator, as UTF-8.
    virtual std::string lineText(int64_t line) const = 0;
    // Replaces the whole styling of a line.
    virtual void setLineStyle(int64_t line, const LineStyle& style) = 0;
    // Adds the text and background colours of `style` to a line whose styling was set from the
    // same style with them left out (`MarkdownStyler::Paint::withoutColours`); nothing else of the
    // line changes.
    virtual void addLineColours(int64_t line, const LineStyle& style) = 0;
};

} // namespace scrivlet
