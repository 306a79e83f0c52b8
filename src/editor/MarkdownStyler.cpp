/*
 * Works out how each line of a Markdown document looks and hands the result to the text storage.
 * `style` walks the requested lines, settles whether each is active, and has `styleLine` build a
 * fresh `LineStyle` from the line's text. There `BlockStage` and then `styleInline` paint into one
 * shared `LinePainter`, so whatever is painted later wins where ranges overlap. `addPicture` may
 * afterwards amend the finished style, and only then does it reach the storage. Code block
 * membership is read from `codeBlocks_`, so `updateCodeBlocks` has to run for the current text
 * before `style` does.
 */
#include "editor/MarkdownStyler.h"

#include <algorithm>

#include "editor/BlurbColors.h"
#include "editor/InlinePicture.h"
#include "editor/InlineStyler.h"
#include "editor/LinePainter.h"
#include "rendering/ImageCache.h"
#include "rendering/Markua.h"
#include "text/LineMatcher.h"
#include "util/UnicodeText.h"
#include "util/Utf16.h"

namespace scrivlet {

namespace {

using util::IcuRegex;

// Group 1 is the number signs, whose count gives the level, and group 2 the blanks after them. At
// least one blank is required, so "#tag" is no heading, and neither are seven signs in a row. As
// with the patterns below, the object is built on the first call and shared by later ones.
const IcuRegex& heading() {
    static const IcuRegex pattern(R"(^(#{1,6})([ \t]+)(.*)$)");
    return pattern;
}
// The group repeats, so the whole match spans nested markers: in "> > text" it covers the first
// four bytes. Callers use range 0 for that reason, as group 1 holds just the last repetition.
const IcuRegex& quote() {
    static const IcuRegex pattern(R"(^([ \t]*>[ \t]?)+)");
    return pattern;
}
// Groups: 1 indentation, 2 marker, 3 blanks after it, 4 an optional task box with its trailing
// blanks. Without a blank after the bracket, as in "- [x]" at the end of a line, group 4 does not
// match and the line is an ordinary item.
const IcuRegex& listItem() {
    static const IcuRegex pattern(R"(^([ \t]*)([-*+]|\d{1,9}[.)])([ \t]+)(\[[ xX]\][ \t]+)?)");
    return pattern;
}
// The back-reference demands the same character each time, three or more in all: "- - -" matches,
// "-*-" does not.
const IcuRegex& thematicBreak() {
    static const IcuRegex pattern(R"(^[ \t]{0,3}([-*_])([ \t]*\1){2,}[ \t]*$)");
    return pattern;
}
using InlinePicture::imageLine;
const IcuRegex& tableRow() {
    static const IcuRegex pattern(R"(^[ \t]*\|)");
    return pattern;
}

StyleColor color(ColorField field) { return StyleColor::of(field); }

// One run of `style` over the whole line; none for an empty line.
std::vector<StyleRun> wholeLine(std::string_view text, const CharStyle& style) {
    // Run positions count UTF-16 units while `text` is UTF-8, hence the converted length: "é" is
    // two bytes but a run of length 1.
    if (text.empty()) {
        return {};
    }
    return {StyleRun{0, Utf16::length(text), style}};
}

bool isFenceLine(std::string_view text) {
    const std::string_view trimmed = util::trimSpaces(text);
    return trimmed.starts_with("```") || trimmed.starts_with("~~~");
}

// An empty line inside a block gets no runs but still takes the code role, so the paragraph
// styling continues across blank lines of code.
LineStyle codeLine(std::string_view text) {
    CharStyle code;
    code.font = FontRole::code;
    code.background = color(ColorField::codeBackground);
    if (isFenceLine(text)) {
        code.foreground = color(ColorField::syntax);
    }
    LineStyle style;
    style.paragraph.role = ParagraphRole::code;
    style.runs = wholeLine(text, code);
    return style;
}

// The block stage of one non-empty line outside code blocks.
class BlockStage final {
public:
    // `text` must not be empty, since `run` reads its first byte unconditionally. A line of blanks
    // alone gets a null `lead_`, which matches none of the character tests.
    BlockStage(std::string_view text, bool hide, LineStyle& style, LinePainter& painter, LineMatcher& matcher)
        : text_(text), hide_(hide), style_(style), painter_(painter), matcher_(matcher) {
        const size_t indent = text.find_first_not_of(" \t");
        lead_ = indent == std::string_view::npos ? '\0' : text[indent];
    }

    // The first rule that matches decides. Returns whether the inline stage follows. Each pattern
    // needs a particular first character (after blanks); testing it first keeps ordinary prose
    // away from the regular expressions.
    bool run() {
        const std::string_view trimmed = util::trimSpaces(text_);
        // Tested on the trimmed line, as the preprocessor does; the pattern is anchored at both
        // ends and matches in one pass over the line, so it needs no bound.
        if (trimmed.starts_with('{') && Markua::attributeLine().firstMatch(trimmed)) {
            painter_.setFont(0, text_.size(), FontRole::attribute);
            painter_.setForeground(0, text_.size(), color(ColorField::marker));
            return false;
        }
        // The source is left visible here even when `hide_` is set, because whether a picture can
        // be shown is not yet known. `addPicture` hides it once there is one, and otherwise the
        // writer still sees the text.
        if (lead_ == '!') {
            if (auto m = matcher_.first(imageLine())) {
                // The line shows its source; the picture below it, when shown, comes from
                // `addPicture`.
                painter_.setForeground(0, text_.size(), color(ColorField::syntax));
                painter_.setForeground(m->ranges[1].begin, m->ranges[1].end, color(ColorField::link));
                return false;
            }
        }
        // Has to precede the list rule: "- - -" and "* * *" match the list pattern too and would
        // be styled as items.
        if ((lead_ == '-' || lead_ == '*' || lead_ == '_') && matcher_.first(thematicBreak())) {
            styleRule();
            return false;
        }
        // Looks at the very first byte rather than `lead_` because the heading pattern allows no
        // indentation.
        if (text_.front() == '#') {
            if (auto m = matcher_.first(heading())) {
                styleHeading(*m);
                return true;
            }
        }
        // A nested quote such as ">> text" passes this test as well; if the blurb pattern rejects
        // it, control falls through to the quote rule below.
        if (text_.size() >= 2 && text_[1] == '>') {
            if (auto m = matcher_.first(Markua::blurbLine())) {
                styleBlurb(*m);
                return true;
            }
        }
        if (lead_ == '>') {
            if (auto m = matcher_.first(quote())) {
                styleQuote(*m);
                return true;
            }
        }
        if (lead_ == '-' || lead_ == '*' || lead_ == '+' || (lead_ >= '0' && lead_ <= '9')) {
            if (auto m = matcher_.first(listItem())) {
                styleListItem(*m);
                return true;
            }
        }
        if (lead_ == '|' && matcher_.first(tableRow())) {
            styleTableRow();
        }
        return true;
    }

private:
    void styleRule() {
        if (!hide_) {
            painter_.setForeground(0, text_.size(), color(ColorField::syntax));
            return;
        }
        // The text view draws a rule in place of the hidden line.
        painter_.syntax(0, text_.size(), true);
        style_.decoration.rule = true;
        style_.paragraph.role = ParagraphRole::rule;
    }

    // The level is the byte length of group 1, from 1 to 6. "### Title" gives 3, hence `heading1`
    // + 2. This relies on the heading enumerators of both `FontRole` and `ParagraphRole` standing
    // consecutively in ascending order. The prefix is painted last, here bytes 0 to 4, or the
    // heading colour would cover the syntax colour.
    void styleHeading(const IcuRegex::Match& m) {
        const auto level = static_cast<int>(m.ranges[1].end - m.ranges[1].begin);
        painter_.setFont(0, text_.size(), static_cast<FontRole>(static_cast<int>(FontRole::heading1) + level - 1));
        painter_.setForeground(0, text_.size(), color(ColorField::heading));
        style_.paragraph.role = static_cast<ParagraphRole>(static_cast<int>(ParagraphRole::heading1) + level - 1);
        // The number signs and the blanks after them.
        painter_.syntax(0, m.ranges[2].end, hide_);
    }

    // The class colour goes to the bar and the visible marker; the text after the marker keeps the
    // base style.
    void styleBlurb(const IcuRegex::Match& m) {
        const StyleColor blurbColor = Markua::colorForClass(Markua::blurbClass(m.group(text_, 1)));
        style_.decoration.bar = LineDecoration::Bar::blurb;
        style_.decoration.barColor = blurbColor;
        style_.paragraph.role = ParagraphRole::quote;
        painter_.syntax(0, m.ranges[0].end, hide_, blurbColor);
    }

    void styleQuote(const IcuRegex::Match& m) {
        painter_.setForeground(0, text_.size(), color(ColorField::quote));
        painter_.setFont(0, text_.size(), FontRole::quote);
        style_.decoration.bar = LineDecoration::Bar::quote;
        style_.paragraph.role = ParagraphRole::quote;
        painter_.syntax(0, m.ranges[0].end, hide_);
    }

    // The hanging prefix is the whole match, indentation and task box included, copied because
    // `text_` is just a view. For "- [x] done" it is "- [x] "; the box range is bytes 2 to 6, and
    // the dimming and strikethrough start at byte 6, sparing the marker and box.
    void styleListItem(const IcuRegex::Match& m) {
        // List markers and task boxes are never hidden.
        painter_.setForeground(m.ranges[2].begin, m.ranges[2].end, color(ColorField::marker));
        style_.paragraph.role = ParagraphRole::list;
        style_.paragraph.hangingPrefix = std::string(m.group(text_, 0));
        const IcuRegex::Range& box = m.ranges[4];
        if (!box.matched) {
            return;
        }
        painter_.setForeground(box.begin, box.end, color(ColorField::accent));
        const std::string_view boxText = m.group(text_, 4);
        if (boxText.find_first_of("xX") != std::string_view::npos) {
            painter_.setForeground(box.end, text_.size(), color(ColorField::quote));
            painter_.setStrikethrough(box.end, text_.size());
        }
    }

    // Pipes are never hidden.
    void styleTableRow() {
        painter_.setFont(0, text_.size(), FontRole::code);
        // A byte search suffices: in UTF-8 the pipe's byte value never occurs inside a multi-byte
        // character.
        for (size_t pipe = text_.find('|'); pipe != std::string_view::npos; pipe = text_.find('|', pipe + 1)) {
            painter_.setForeground(pipe, pipe + 1, color(ColorField::syntax));
        }
    }

    std::string_view text_;
    bool hide_;
    char lead_;
    LineStyle& style_;
    LinePainter& painter_;
    LineMatcher& matcher_;
};

} // namespace

bool MarkdownStyler::updateCodeBlocks(const StyledTextStorage& storage) {
    if (config_.plainText) {
        return codeBlocks_.clear();
    }
    return codeBlocks_.rebuild(storage);
}

std::vector<LineSpan> MarkdownStyler::updateCodeBlocks(const StyledTextStorage& storage, int64_t first, int64_t removed,
                                                       int64_t added) {
    if (config_.plainText) {
        codeBlocks_.clear();
        return {};
    }
    return codeBlocks_.update(storage, first, removed, added);
}

// Out-of-range bounds are clamped, and an end before the start yields an empty range, so nothing
// is painted.
void MarkdownStyler::style(StyledTextStorage& storage, int64_t firstLine, int64_t endLine, TextRange active,
                           Paint paint) const {
    const int64_t count = storage.lineCount();
    firstLine = std::clamp<int64_t>(firstLine, 0, count);
    endLine = std::clamp<int64_t>(endLine, firstLine, count);
    const int64_t activeEnd = active.location + active.length;
    for (int64_t line = firstLine; line < endLine; ++line) {
        const int64_t start = storage.lineStart(line);
        const int64_t end = start + storage.lineLength(line);
        bool isActive = false;
        // A selection is tested against the line with its terminator, a caret against the line
        // without it. With the text "ab", a line feed and "cd", selecting just the line feed
        // (location 2, length 1) activates the first line, and a caret at 3 the second. The
        // equality test covers an empty last line, which has no character to share with a
        // selection.
        if (active.length > 0) {
            const int64_t enclosingEnd = line + 1 < count ? storage.lineStart(line + 1) : end;
            isActive = (start < activeEnd && active.location < enclosingEnd) || active.location == start;
        } else {
            isActive = start <= active.location && active.location <= end;
        }
        const bool inCodeBlock = !config_.plainText && codeBlocks_.contains(line);
        const bool hide = config_.hideSyntax && !isActive;
        const std::string text = storage.lineText(line);
        LineStyle style = styleLine(text, inCodeBlock, hide);
        if (config_.inlineImages && !config_.plainText && !inCodeBlock) {
            addPicture(storage, line, text, hide, style);
        }
        // Each mode starts from the same complete style. Fonts, traits and hidden flags survive
        // `withoutColours`, so adding the colours later does not shift the layout.
        switch (paint) {
        case Paint::whole: storage.setLineStyle(line, style); break;
        case Paint::withoutColours:
            for (StyleRun& run : style.runs) {
                run.style.foreground = StyleColor::of(ColorField::text);
                run.style.background = {};
            }
            storage.setLineStyle(line, style);
            break;
        case Paint::colours: storage.addLineColours(line, style); break;
        }
    }
}

// Every early return leaves `style` as `styleLine` made it, with the source showing. The checks
// run from cheap to costly: a prefix test, the pattern, then the image lookup.
void MarkdownStyler::addPicture(const StyledTextStorage& storage, int64_t line, std::string_view text, bool hide,
                                LineStyle& style) const {
    if (!InlinePicture::mayShowPicture(text)) {
        return;
    }
    const auto match = imageLine().firstMatch(text);
    if (!match) {
        return;
    }
    const auto path = ImageCache::resolve(InlinePicture::source(match->group(text, 2)), baseDirectory_);
    const auto natural = path ? ImageCache::shared().size(*path) : std::nullopt;
    if (!natural) {
        return;
    }
    // The fraction is read from a line above this one, so the result depends on text outside the
    // line as well as on `contentWidth_`. A 1280 by 640 picture in a column 640 wide, with no
    // fraction declared, is shown at 640 by 320.
    const double fraction = InlinePicture::attributeWidth(storage, line);
    const auto shown = InlinePicture::displaySize({natural->first, natural->second}, contentWidth_, fraction);
    if (shown.height <= 0) {
        return;
    }
    // Replaces the whole paragraph style, reserving the shown height. The fraction is stored along
    // with the path in the decoration.
    style.paragraph = ParagraphStyle{ParagraphRole::picture, {}, shown.height};
    style.decoration.picturePath = *path;
    style.decoration.widthFraction = fraction;
    if (hide) {
        for (StyleRun& run : style.runs) {
            run.style.hidden = true;
        }
    }
}

// The order of the checks matters. Plain text overrides code block membership, and code is handled
// before the empty-line return so that blank lines in a block keep the code role. That return in
// turn protects `BlockStage`, which needs at least one byte.
LineStyle MarkdownStyler::styleLine(std::string_view text, bool inCodeBlock, bool hide) const {
    LineStyle style;
    if (config_.plainText) {
        CharStyle plain;
        plain.font = FontRole::plain;
        style.paragraph.role = ParagraphRole::plain;
        style.runs = wholeLine(text, plain);
        return style;
    }
    if (inCodeBlock) {
        // No hiding and no inline styling inside code.
        return codeLine(text);
    }
    if (text.empty()) {
        return style;
    }
    LinePainter painter(text, CharStyle{});
    LineMatcher matcher(text);
    // False for attribute lines, image lines and thematic breaks, whose block styling is final;
    // inline passes would otherwise paint over it.
    if (BlockStage(text, hide, style, painter, matcher).run()) {
        styleInline(text, hide, painter, matcher);
    }
    style.runs = painter.runs();
    return style;
}

} // namespace scrivlet
