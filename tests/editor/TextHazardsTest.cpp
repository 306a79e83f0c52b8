/*
 * Checks how TextHazards finds text that is too heavy to lay out, namely characters with very many
 * combining marks and overlong lines, and how the editor shows it. find() returns the ranges to
 * conceal, shorten() puts an ellipsis in place of each, and notice() words the message. The last
 * test follows a whole document through EditorModel: the view gets the short text and turns
 * read-only, while the document and its file keep the full one.
 */
#include <gtest/gtest.h>

#include "editor/EditorModel.h"
#include "editor/TextHazards.h"
#include "support/FakeTextSystem.h"
#include "support/ManualScheduler.h"
#include "support/TempFolder.h"
#include "text/TextUnits.h"

namespace scrivlet {
namespace {

using TextHazards::maxClusterCodePoints;
using TextHazards::maxLineLength;

std::u16string repeated(std::u16string_view piece, size_t times) {
    std::u16string text;
    for (size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// The limit counts the base letter too, so n code points are a letter and n - 1 marks, and
// concealing starts n units after the letter. Marks beyond the BMP take two units each, which
// doubles both numbers. A cut that would fall inside a surrogate pair moves behind it, so the line
// keeps one unit more than the limit. A long cluster inside the hidden tail of a line is not
// counted apart.
TEST(TextHazards, find_concealsTheMarksPastTheLimitAndTheRestOfOverlongLines) {
    const std::u16string acute = u"\u0301";
    const auto n = static_cast<size_t>(maxClusterCodePoints);
    const struct {
        const char* what;
        std::u16string text;
        std::vector<TextRange> concealed;
        int64_t clusters;
        int64_t lines;
    } cases[] = {
        {"prose", u"Caf\u00e9 na\u00efve r\u00e9sum\u00e9 \u4e2d\u6587\u6587\u672c\n\U0001F469\u200D\U0001F4BB", {}, 0, 0},
        {"a cluster at the limit", u"a" + repeated(acute, n - 1) + u" b", {}, 0, 0},
        {"one mark over", u"a" + repeated(acute, n) + u" b", {{1 + n - 1, 1}}, 1, 0},
        // Its line is too long as well; the two runs are one.
        {"100,000 marks", u"x\na" + repeated(acute, 100000) + u"\ny", {{2 + n, 100000 - (n - 1)}}, 1, 1},
        {"a base outside ASCII", u"\u00e9" + repeated(acute, 40), {{n, 41 - n}}, 1, 0},
        {"marks beyond the BMP", u"a" + repeated(u"\U0001D167", 40), {{1 + 2 * (n - 1), 2 * (41 - n)}}, 1, 0},
        {"two long clusters",
         u"a" + repeated(acute, 40) + u"b" + repeated(acute, 40),
         {{n, 41 - n}, {41 + n, 41 - n}},
         2,
         0},
        {"many short clusters in a row", repeated(u"a\u0301\u0302", 5000), {}, 0, 0},
        {"a line at the limit", std::u16string(maxLineLength, u'w') + u"\nshort", {}, 0, 0},
        {"a line over it",
         u"top\r\n" + std::u16string(maxLineLength + 5, u'w') + u"\u2029next",
         {{5 + maxLineLength, 5}},
         0,
         1},
        {"a cut that would split a pair",
         std::u16string(maxLineLength - 1, u'w') + u"\U0001F600\U0001F600",
         {{maxLineLength + 1, 2}},
         0,
         1},
        {"marks in the hidden part of a long line",
         std::u16string(maxLineLength, u'w') + u"a" + repeated(acute, 50),
         {{maxLineLength, 51}},
         0,
         1},
        {"a lone carriage return ends a line",
         std::u16string(maxLineLength, u'w') + u"\r" + std::u16string(10, u'w'),
         {},
         0,
         0},
    };
    for (const auto& c : cases) {
        const auto found = TextHazards::find(c.text);
        EXPECT_EQ(found.concealed, c.concealed) << c.what;
        EXPECT_EQ(found.longClusters, c.clusters) << c.what;
        EXPECT_EQ(found.longLines, c.lines) << c.what;
        // Shortening reads the bytes first and converts only a text that may hold a hazard.
        const auto shortened = TextHazards::shorten(TextUnits::toUtf8(c.text));
        // No result means nothing to shorten, which is compared as an empty list. The ranges still
        // refer to the original text in UTF-16, although the input here is UTF-8.
        EXPECT_EQ(shortened ? shortened->found.concealed : std::vector<TextRange>{}, c.concealed) << c.what;
    }
}

TEST(TextHazards, shorten_putsAnEllipsisForEachConcealedRunAndKeepsTheLines) {
    // Accents and several lines alone are no hazard: without a result the caller can go on with
    // its own text.
    EXPECT_FALSE(TextHazards::shorten("Caf\u00e9 prose\nand more"));
    std::string marks;
    for (int i = 0; i < 40; ++i) {
        marks += "\u0301";
    }
    const std::string longLine(maxLineLength + 10, 'w');
    const auto shortened = TextHazards::shorten("a" + marks + " b\r\n" + longLine + "\n\u00e9" + marks + "\n");
    ASSERT_TRUE(shortened);
    // U+0301 takes two bytes in UTF-8, so this keeps the marks that fit beside the base letter,
    // one fewer than the limit.
    const std::string kept = marks.substr(0, 2 * (maxClusterCodePoints - 1));
    // The ellipsis follows the kept marks or letters directly, and both "\r\n" and "\n" stay as
    // they were, so line numbers still match the file.
    EXPECT_EQ(shortened->text,
              "a" + kept + "\u2026 b\r\n" + longLine.substr(0, maxLineLength) + "\u2026\n\u00e9" + kept + "\u2026\n");
    EXPECT_EQ(shortened->found.longClusters, 2);
    EXPECT_EQ(shortened->found.longLines, 1);
}

TEST(TextHazards, notice_saysWhatIsShortenedAndThatTheFileStays) {
    EXPECT_FALSE(TextHazards::notice({}, "a.md"));
    // One concealed range, one long cluster and no long line, in the order of the struct's fields.
    TextHazards::Found found{{{1, 2}}, 1, 0};
    EXPECT_EQ(TextHazards::notice(found, "a.md"), "\u201ca.md\u201d has a character with too many accent "
                                                  "marks to show in full. It is shown shortened and "
                                                  "read-only; the file stays as it is.");
    // The words follow the two counts: 1 becomes "a character" and 2 becomes "2 lines", with lines
    // named first.
    found = {{{1, 2}, {5, 1}, {9, 9}}, 1, 2};
    EXPECT_EQ(TextHazards::notice(found, "b.md"), "\u201cb.md\u201d has 2 lines too long and a character "
                                                  "with too many accent marks to show in full. It is "
                                                  "shown shortened and read-only; the file stays as it is.");
}

TEST(TextHazards, editor_showsSuchATextShortenedAndReadOnlyAndKeepsTheFile) {
    test::TempFolder folder;
    test::ManualScheduler scheduler;
    test::FakeTextSystem text;
    EditorModel coordinator{text, scheduler};
    EditorConfig config;
    config.checkSpelling = false;
    std::string content = "# Title\n\na";
    for (int i = 0; i < 100000; ++i) {
        content += "\u0301";
    }
    content += "\n\n- item\n";
    auto doc = MarkdownDocument::load(folder.write("marks.md", content), scheduler);
    coordinator.update(doc, config);
    // The letter keeps its first marks; a "…" stands for the rest.
    std::string shown = "# Title\n\na";
    // Starts at 1 because the letter itself already counts towards the limit.
    for (int i = 1; i < maxClusterCodePoints; ++i) {
        shown += "\u0301";
    }
    shown += "\u2026\n\n- item\n";
    EXPECT_EQ(text.text(), shown);
    // The document keeps the full text. If the short text flowed back into it, the next save would
    // destroy the writer's marks.
    EXPECT_EQ(doc->text(), content);
    EXPECT_FALSE(text.editable);
    ASSERT_TRUE(coordinator.hazardNotice());
    EXPECT_NE(coordinator.hazardNotice()->find("\u201cmarks.md\u201d"), std::string::npos);
    // Nothing reaches the text: not typing, not the commands that edit on the writer's behalf.
    EXPECT_FALSE(text.replace({0, 0}, "x"));
    text.setSelectedRange({text.length(), 0});
    coordinator.doCommand(EditorCommand::newline);
    // Gives scheduled work time to run, so that a delayed change or save would show up in the
    // checks below.
    scheduler.advance(20);
    EXPECT_EQ(text.text(), shown);
    EXPECT_EQ(doc->text(), content);
    EXPECT_FALSE(doc->isDirty());
    EXPECT_EQ(test::readFile(doc->path()), content);

    auto plain = MarkdownDocument::load(folder.write("plain.md", "Just prose."), scheduler);
    // The same editor then takes a harmless document, which shows that read-only and the notice
    // belong to the text shown and do not stick.
    coordinator.update(plain, config);
    EXPECT_TRUE(text.editable);
    EXPECT_EQ(text.text(), "Just prose.");
    EXPECT_FALSE(coordinator.hazardNotice());
}

} // namespace
} // namespace scrivlet
