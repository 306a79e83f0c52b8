/*
 * Styles one line's inline Markdown through a fixed series of regular-expression passes.
 * styleInline builds an InlineStage for the call, and its run() sends each pattern's matches to
 * the painter, which is the only output. The passes share a list of claimed byte ranges: comments,
 * code spans, images and addresses claim their whole match, links only their tail, and emphasis
 * nothing. Since a pass can only respect claims made before it, the order of the passes decides
 * which construct wins where two overlap.
 */
#include "editor/InlineStyler.h"

#include <vector>

#include "rendering/Markua.h"

namespace scrivlet {

namespace {

using util::IcuRegex;
using Match = IcuRegex::Match;
using Range = IcuRegex::Range;

const IcuRegex& htmlComment() {
    static const IcuRegex pattern("<!--.*?-->");
    return pattern;
}
// The closing run must equal the opening one and touch no further backtick, so in "``a`b``" the
// single backtick stays part of the content.
const IcuRegex& codeSpan() {
    static const IcuRegex pattern(R"((`+)(?!`)(.+?)(?<!`)\1(?!`))");
    return pattern;
}
const IcuRegex& inlineImage() {
    static const IcuRegex pattern(R"(!\[([^\]]*)\]\(([^)]*)\))");
    return pattern;
}
// The lookbehind refuses a bracket after "!", which belongs to an image. The label needs at least
// one character; the address may be empty.
const IcuRegex& link() {
    static const IcuRegex pattern(R"((?<!!)\[([^\]]+)\]\(([^)]*)\))");
    return pattern;
}
// A bracket directly after "]" cannot start a match, so in "[a][b][c]" the pair is "[a][b]" and
// "[c]" is left over. The second brackets may be empty, as in "[a][]".
const IcuRegex& refLink() {
    static const IcuRegex pattern(R"((?<![!\]])\[([^\]]+)\]\[([^\]]*)\])");
    return pattern;
}
const IcuRegex& autolink() {
    static const IcuRegex pattern(R"(<(https?://[^>\s]+)>|(?<![(<\w])(https?://[^\s)<>\]]+))");
    return pattern;
}
const IcuRegex& boldItalic() {
    static const IcuRegex pattern(R"((\*\*\*|___)(?=\S)(.+?)(?<=\S)\1)");
    return pattern;
}
const IcuRegex& bold() {
    static const IcuRegex pattern(R"((\*\*|__)(?=\S)(.+?)(?<=\S)\1)");
    return pattern;
}
// A star after another star, a word character or a backslash opens nothing. That leaves "2*3*4"
// alone and keeps the inner stars of "**a**" from being read as italics.
const IcuRegex& italicStar() {
    static const IcuRegex pattern(R"((?<![*\w\\])(\*)(?=[^\s*])(.+?)(?<=[^\s*\\])(\*)(?!\*))");
    return pattern;
}
// Unlike the star form, the closing marker may not be followed by a word character either, so
// "_a_b" does not match, and neither does "snake_case_name".
const IcuRegex& italicUnderscore() {
    static const IcuRegex pattern(R"((?<![_\w\\])(_)(?=[^\s_])(.+?)(?<=[^\s_\\])(_)(?![_\w]))");
    return pattern;
}
const IcuRegex& strike() {
    static const IcuRegex pattern(R"((~~)(?=\S)(.+?)(?<=\S)(~~))");
    return pattern;
}
const IcuRegex& highlight() {
    static const IcuRegex pattern(R"((==)(?=\S)(.+?)(?<=\S)(==))");
    return pattern;
}
const IcuRegex& footnote() {
    static const IcuRegex pattern(R"(\[\^[^\]]+\])");
    return pattern;
}

StyleColor color(ColorField field) { return StyleColor::of(field); }

// Serves a single line and a single run(): claims are added and never removed. It holds references
// to the caller's painter and matcher.
class InlineStage final {
public:
    InlineStage(std::string_view text, bool hide, LinePainter& painter, LineMatcher& matcher)
        : text_(text), hide_(hide), painter_(painter), matcher_(matcher) {}

    // Every pattern needs a literal that a plain line lacks; testing for it first keeps ordinary
    // prose away from the regular expressions and changes no result.
    void run() {
        // Comes first so that backticks, links and emphasis markers inside a comment overlap its
        // claim and are left unstyled.
        if (has("<!--")) {
            eachUnclaimed(htmlComment(), [this](const Match& m) {
                painter_.setForeground(m.ranges[0].begin, m.ranges[0].end, color(ColorField::syntax));
                claim(m.ranges[0]);
            });
        }
        if (has("`")) {
            eachUnclaimed(codeSpan(), [this](const Match& m) { styleCodeSpan(m); });
        }
        // The whole image is painted before its alternative text; the other way round, the syntax
        // colour would cover the link colour. Nothing is hidden here, whatever hide_ says.
        if (has("![")) {
            eachUnclaimed(inlineImage(), [this](const Match& m) {
                painter_.setForeground(m.ranges[0].begin, m.ranges[0].end, color(ColorField::syntax));
                painter_.setForeground(m.ranges[1].begin, m.ranges[1].end, color(ColorField::link));
                claim(m.ranges[0]);
            });
        }
        if (has("](")) {
            eachUnclaimed(link(), [this](const Match& m) { styleLink(m); });
        }
        if (has("][")) {
            eachUnclaimed(refLink(), [this](const Match& m) { styleRefLink(m); });
        }
        if (has("http")) {
            eachUnclaimed(autolink(), [this](const Match& m) {
                painter_.setForeground(m.ranges[0].begin, m.ranges[0].end, color(ColorField::link));
                claim(m.ranges[0]);
            });
        }
        // Nothing is claimed, so the two-character pass meets the same text again: in "***a***" it
        // finds "**", "*a" and "**". Traits are added rather than replaced, so the letter stays
        // bold and italic.
        if (has("***") || has("___")) {
            delimited(boldItalic(), [this](const Range& content) {
                painter_.addTraits(content.begin, content.end, italicTrait | boldTrait);
            });
        }
        if (has("**") || has("__")) {
            delimited(bold(), [this](const Range& content) { painter_.addTraits(content.begin, content.end, boldTrait); });
        }
        const auto addItalic = [this](const Range& content) {
            painter_.addTraits(content.begin, content.end, italicTrait);
        };
        if (has("*")) {
            delimited(italicStar(), addItalic);
        }
        if (has("_")) {
            delimited(italicUnderscore(), addItalic);
        }
        // The later foreground wins, so in "[~~a~~](b)" the label changes from the link colour to
        // this one.
        if (has("~~")) {
            delimited(strike(), [this](const Range& content) {
                painter_.setStrikethrough(content.begin, content.end);
                painter_.setForeground(content.begin, content.end, color(ColorField::quote));
            });
        }
        if (has("==")) {
            delimited(highlight(), [this](const Range& content) {
                painter_.setBackground(content.begin, content.end, color(ColorField::highlight));
            });
        }
        if (has("[")) {
            // Writer's notes show wherever they are: inside code spans, comments and links too.
            matcher_.forEach(Markua::placeholder(), [this](const Match& m) {
                painter_.setBackground(m.ranges[0].begin, m.ranges[0].end, color(ColorField::placeholder));
                painter_.setForeground(m.ranges[0].begin, m.ranges[0].end, color(ColorField::heading));
            });
        }
        if (has("[^")) {
            eachUnclaimed(footnote(), [this](const Match& m) {
                painter_.setForeground(m.ranges[0].begin, m.ranges[0].end, color(ColorField::marker));
            });
        }
    }

private:
    bool has(std::string_view literal) const { return text_.find(literal) != std::string_view::npos; }

    // Ranges overlap when they share at least one byte; touching ranges do not.
    bool isClaimed(const Range& range) const {
        // With 5 to 9 claimed, 8 to 12 overlaps but 9 to 12 does not. Link labels depend on this,
        // as they end exactly where their claimed tail begins.
        for (const Range& claimed : claims_) {
            if (range.begin < claimed.end && claimed.begin < range.end) {
                return true;
            }
        }
        return false;
    }
    void claim(const Range& range) { claims_.push_back(range); }

    // The test covers the whole match, markers included: one byte shared with a claim drops the
    // match entirely.
    template <typename Visit> void eachUnclaimed(const IcuRegex& regex, Visit visit) {
        matcher_.forEach(regex, [&](const Match& m) {
            if (!isClaimed(m.ranges[0])) {
                visit(m);
            }
        });
    }

    // For "``a`b``" the run is 2, the content is bytes 2 to 5 and the whole is 0 to 7. Claiming
    // the whole keeps later emphasis passes out of the code.
    void styleCodeSpan(const Match& m) {
        const Range& whole = m.ranges[0];
        const size_t run = m.ranges[1].end - m.ranges[1].begin;
        const size_t begin = whole.begin + run;
        const size_t end = whole.end - run;
        painter_.setFont(begin, end, FontRole::code);
        painter_.setForeground(begin, end, color(ColorField::codeText));
        painter_.setBackground(begin, end, color(ColorField::codeBackground));
        painter_.syntax(whole.begin, begin, hide_);
        painter_.syntax(end, whole.end, hide_);
        claim(whole);
    }

    // The link text stays open to emphasis; only the tail is claimed.
    void styleLink(const Match& m) {
        // In "[ab](c)" the label is bytes 1 to 3; the bracket before it and bytes 3 to 7 are
        // syntax, and only 3 to 7 are claimed.
        const Range& whole = m.ranges[0];
        const Range& label = m.ranges[1];
        painter_.setForeground(label.begin, label.end, color(ColorField::link));
        painter_.setLinkUnderline(label.begin, label.end);
        painter_.syntax(whole.begin, whole.begin + 1, hide_);
        painter_.syntax(label.end, whole.end, hide_);
        claim({label.end, whole.end, true});
    }

    // Reference links are never hidden.
    void styleRefLink(const Match& m) {
        const Range& whole = m.ranges[0];
        const Range& label = m.ranges[1];
        painter_.setForeground(label.begin, label.end, color(ColorField::link));
        painter_.setForeground(whole.begin, whole.begin + 1, color(ColorField::syntax));
        painter_.setForeground(label.end, whole.end, color(ColorField::syntax));
        claim({label.end, whole.end, true});
    }

    // A span between an opening marker (group 1) and a closing one (group 3, or as long as the
    // opening one at the match's end): the content (group 2) gets `paintContent`, the markers are
    // hidden or coloured. Claims nothing.
    template <typename PaintContent> void delimited(const IcuRegex& regex, PaintContent paintContent) {
        eachUnclaimed(regex, [&](const Match& m) {
            const Range& whole = m.ranges[0];
            const Range& opening = m.ranges[1];
            const Range& content = m.ranges[2];
            if (content.end > content.begin) {
                paintContent(content);
            }
            // Group 0 counts towards the size, so more than 3 means the pattern captures its
            // closing marker. Otherwise it is measured back from the end: "**ab**" spans 0 to 6
            // with an opening of 2, giving 4 to 6.
            const Range closing =
                m.ranges.size() > 3 ? m.ranges[3] : Range{whole.end - (opening.end - opening.begin), whole.end, true};
            painter_.syntax(opening.begin, opening.end, hide_);
            painter_.syntax(closing.begin, closing.end, hide_);
        });
    }

    std::string_view text_;
    bool hide_;
    LinePainter& painter_;
    LineMatcher& matcher_;
    std::vector<Range> claims_;
};

} // namespace

// The painter and matcher must both have been made for this same text, because match offsets go to
// the painter unchanged.
void styleInline(std::string_view text, bool hide, LinePainter& painter, LineMatcher& matcher) {
    InlineStage(text, hide, painter, matcher).run();
}

} // namespace scrivlet
