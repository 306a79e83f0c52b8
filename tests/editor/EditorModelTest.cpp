/*
 * Drives an EditorModel against a fake text view, a hand-advanced scheduler and documents written
 * to a temporary folder. A test loads a document, hands it to update() with a config, then edits
 * or moves the caret through the fake text and reads back the document, the line styles and the
 * counters the fake keeps. Deferred work runs when the scheduler is advanced, so whatever is
 * asserted before an advance must have happened within the call itself. The last test stands apart
 * and checks the UTF-16 offset conversions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sys/stat.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "editor/EditorModel.h"
#include "support/FakeTextSystem.h"
#include "support/ManualScheduler.h"
#include "support/TempFolder.h"
#include "util/Utf16.h"

namespace scrivlet {
namespace {

using test::FakeTextSystem;

class EditorTest : public testing::Test {
protected:
    std::shared_ptr<MarkdownDocument> open(const std::string& name, const std::string& text) {
        return MarkdownDocument::load(folder.write(name, text), scheduler);
    }
    test::TempFolder folder;
    test::ManualScheduler scheduler;
    FakeTextSystem text;
    // Members are built in the order declared, so text and scheduler must stay above the model
    // that is constructed from them.
    EditorModel coordinator{text, scheduler};
    // Spelling is tested with a dictionary of its own (SpellModelTest); the shared one is
    // never loaded here.
    EditorConfig config = [] {
        EditorConfig noSpelling;
        noSpelling.checkSpelling = false;
        return noSpelling;
    }();
};

TEST_F(EditorTest, edits_reachTheDocument) {
    auto doc = open("a.md", "Hello");
    coordinator.update(doc, config);
    EXPECT_EQ(text.text(), "Hello");
    EXPECT_FALSE(doc->isDirty()) << "loading is not an edit";
    // Ranges are {location, length}, so {5, 0} removes nothing and inserts after the five units of
    // "Hello".
    text.replace({5, 0}, " world");
    EXPECT_EQ(doc->text(), "Hello world");
    EXPECT_TRUE(doc->isDirty());
}

TEST_F(EditorTest, textTheViewRefuses_isNeverWrittenBack) {
    auto doc = open("a.md", std::string(50000, 'w'));
    // The length is passed because a plain literal would end at the NUL: 6 units before it, the
    // NUL and 5 after make 12. Saving next puts the same bytes on disk, so both copies can be
    // compared at the end.
    doc->editorDidChange(std::string("before\0after", 12));
    doc->save();
    coordinator.update(doc, config);
    EXPECT_TRUE(coordinator.loadFailed());
    EXPECT_FALSE(text.editable);
    // The fake is edited directly, although the editor was made read-only. Neither this change nor
    // anything the next 20 seconds of scheduled work does may reach the document or its file.
    text.replace({0, 0}, "x");
    scheduler.advance(20);
    EXPECT_EQ(doc->text(), std::string("before\0after", 12));
    EXPECT_EQ(test::readFile(doc->path()), std::string("before\0after", 12));
}

TEST_F(EditorTest, readOnlyDocument_isNotEditable) {
    auto doc = open("a.md", "fixed");
    ::chmod(doc->path().c_str(), 0444);
    // The same path is loaded again after the mode change, which gives two documents that differ
    // in whether they may be edited. Going back to the first one shows that update() also turns
    // editing on again.
    auto readOnly = MarkdownDocument::load(doc->path(), scheduler);
    coordinator.update(readOnly, config);
    EXPECT_FALSE(text.editable);
    coordinator.update(doc, config);
    EXPECT_TRUE(text.editable);
}

TEST_F(EditorTest, anotherFile_startsAtTheTopWithAFreshHistory) {
    auto a = open("a.md", "first file");
    coordinator.update(a, config);
    // The edit and the caret at 5 leave an undo step and a position behind, neither of which may
    // carry over to the next file.
    text.replace({0, 0}, "x");
    text.setSelectedRange({5, 0});
    auto b = open("b.md", "second");
    coordinator.update(b, config);
    EXPECT_EQ(text.text(), "second");
    EXPECT_EQ(text.selectedRange(), (TextRange{0, 0}));
    EXPECT_EQ(text.undoSteps, 0);
    // Two scrolls have been counted once two documents were shown. Advancing by zero runs work
    // that is already due and adds a third.
    EXPECT_EQ(text.scrolledToTop, 2);
    scheduler.advance(0);
    EXPECT_EQ(text.scrolledToTop, 3);
}

TEST_F(EditorTest, movedDocument_keepsTheEditorAsItIs) {
    auto doc = open("a.md", "0123456789");
    coordinator.update(doc, config);
    text.replace({10, 0}, "!");
    text.setSelectedRange({4, 0});
    const int steps = text.undoSteps;
    // The path changes but the document object stays the same, so update() must not treat it as
    // another file and reset caret and history.
    doc->moveTo(folder / "renamed.md");
    coordinator.update(doc, config);
    EXPECT_EQ(text.undoSteps, steps);
    EXPECT_EQ(text.selectedRange(), (TextRange{4, 0}));
    EXPECT_EQ(doc->text(), "0123456789!");
}

TEST_F(EditorTest, reloadFromDisk_keepsCaretAndHistory) {
    auto doc = open("a.md", "0123456789");
    coordinator.update(doc, config);
    text.replace({10, 0}, "!");
    doc->save();
    text.setSelectedRange({8, 0});
    const int steps = text.undoSteps;

    // Unchanged revision: the editor's own text stays.
    coordinator.update(doc, config);
    EXPECT_EQ(text.undoSteps, steps);

    std::ofstream(doc->path(), std::ios::trunc) << "short";
    // UTIME_OMIT leaves the access time alone. The modification time is set to a fixed, far-off
    // second, so the rewritten file cannot end up with the time stamp of the save just before it.
    const timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
    ::utimensat(AT_FDCWD, doc->path().c_str(), later, 0);
    doc->reloadIfChangedOnDisk();
    coordinator.update(doc, config);
    EXPECT_EQ(text.text(), "short");
    // The caret was at 8, beyond the 5 units of the new text, so it is held at the end. The reload
    // adds to the undo history instead of clearing it.
    EXPECT_EQ(text.selectedRange(), (TextRange{5, 0}));
    EXPECT_GT(text.undoSteps, steps);
    EXPECT_FALSE(doc->isDirty());
}

// A manuscript of `lines` short lines, with emphasis whose markers hiding takes away.
std::string manuscript(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) {
        text += "Line " + std::to_string(i) + " with **bold** words.\n";
    }
    return text;
}

TEST_F(EditorTest, load_stylesAroundTheCaretAtOnceAndTheRestInTheBackground) {
    auto doc = open("a.md", manuscript(5000));
    coordinator.update(doc, config);
    EXPECT_TRUE(coordinator.restylePending());
    // The five runs are the stretches of one line: the words before, "**", "bold", "**" and the
    // words after.
    EXPECT_EQ(text.style(0).runs.size(), 5u) << "the top is styled at once";
    EXPECT_TRUE(text.style(4000).runs.empty());
    scheduler.advance(1);
    EXPECT_FALSE(coordinator.restylePending());
    EXPECT_EQ(text.style(4000).runs.size(), 5u);
}

TEST_F(EditorTest, background_leavesColoursOutFarFromTheViewAndAddsThemAsLinesComeNear) {
    auto doc = open("a.md", manuscript(5000));
    coordinator.update(doc, config);
    coordinator.visibleLinesChanged(0, 40);
    scheduler.advance(1);
    // Whether the line's markers have their colour.
    auto coloured = [&](int64_t line) {
        const auto& runs = text.style(line).runs;
        return std::any_of(runs.begin(), runs.end(),
                           [](const StyleRun& run) { return !(run.style.foreground == StyleColor::of(ColorField::text)); });
    };
    EXPECT_TRUE(coloured(0));
    EXPECT_FALSE(coloured(4000));
    EXPECT_EQ(text.style(4000).runs.size(), 5u) << "sized as it will be drawn";

    // Shown, the lines and those a screenful above and below get their colours, and nothing else.
    text.styled.clear();
    coordinator.visibleLinesChanged(4000, 4040);
    EXPECT_TRUE(text.styled.empty());
    // The visible range excludes its end, so 4000 to 4040 shows 40 lines. With 40 more on either
    // side the span is 3960 to 4079, or 120 lines.
    ASSERT_EQ(text.coloured.size(), 120u);
    EXPECT_EQ(text.coloured.front(), 3960);
    EXPECT_EQ(text.coloured.back(), 4079);
    EXPECT_FALSE(coloured(3959));
    EXPECT_FALSE(coloured(4080));

    // They wait with the text an edit above them moves.
    text.replace({0, 0}, "New line\n");
    text.coloured.clear();
    coordinator.visibleLinesChanged(2001, 2002);
    EXPECT_EQ(text.coloured, (std::vector<int64_t>{2000, 2001, 2002}));
    EXPECT_NE(text.lineText(2001).find("Line 2000 "), std::string::npos);
}

TEST_F(EditorTest, typing_restylesTheEditedLineAndItsNeighboursOnly) {
    auto doc = open("a.md", manuscript(400));
    coordinator.update(doc, config);
    scheduler.advance(1);
    text.styled.clear();
    // Column 3 falls between "Lin" and "e", which is why "Linxe 200" is looked for below. The
    // three lines are restyled before the scheduler moves.
    text.replace({text.lineStart(200) + 3, 0}, "x");
    EXPECT_EQ(text.styled, (std::vector<int64_t>{199, 200, 201}));
    // The document is told, and takes the text only when it needs it.
    EXPECT_TRUE(doc->isDirty());
    EXPECT_NE(doc->text().find("Linxe 200"), std::string::npos);

    // A fence above everything turns every line below into code; they are restyled too.
    text.replace({0, 0}, "```\n");
    scheduler.advance(1);
    for (int64_t line = 1; line < 401; ++line) {
        ASSERT_EQ(text.style(line).paragraph.role, ParagraphRole::code) << line;
    }
}

TEST_F(EditorTest, editingAWidthAttribute_resizesThePictureBelowAtOnce) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 800, 400);
    gdk_pixbuf_fill(pixbuf, 0x336699ff);
    ASSERT_TRUE(gdk_pixbuf_save(pixbuf, (folder / "map.png").c_str(), "png", nullptr, nullptr));
    g_object_unref(pixbuf);
    config.inlineImages = true;
    // The link is relative and the picture was written to the folder that also holds a.md.
    coordinator.update(open("a.md", "{width: 50%}\n\n![Map](map.png)\nAfter.\n"), config);
    coordinator.contentWidthChanged(600);
    scheduler.advance(1);
    ASSERT_EQ(text.style(2).paragraph.role, ParagraphRole::picture);
    EXPECT_DOUBLE_EQ(text.style(2).decoration.widthFraction, 0.5);

    // Two lines above the picture, with the caret far away.
    text.replace({8, 2}, "25");
    // Units 8 and 9 of the first line were the digits "50", so the attribute now reads 25%. The
    // picture is two lines down, beyond the edited line's direct neighbour, and must still follow
    // at once.
    EXPECT_DOUBLE_EQ(text.style(2).decoration.widthFraction, 0.25) << "without waiting for the background";
    // A quarter of the content width of 600 is 150, and an 800 by 400 picture is half as high as
    // wide: 75.
    EXPECT_EQ(text.style(2).paragraph.pictureHeight, 75);
}

TEST_F(EditorTest, caretMoves_showTheMarkersOfTheActiveLineOnlyWhenHiding) {
    auto doc = open("a.md", manuscript(10));
    coordinator.update(doc, config);
    text.styled.clear();
    text.setSelectedRange({text.lineStart(5), 0});
    EXPECT_TRUE(text.styled.empty()) << "without hiding a caret move restyles nothing";

    EditorConfig hiding = config;
    hiding.hideSyntax = true;
    coordinator.update(doc, hiding);
    EXPECT_FALSE(text.hidesSomething(5));
    EXPECT_TRUE(text.hidesSomething(6));
    text.styled.clear();
    text.setSelectedRange({text.lineStart(6) + 2, 0});
    // Both the line the caret left and the line it entered change: the first hides its markers,
    // the second shows them.
    EXPECT_EQ(text.styled, (std::vector<int64_t>{5, 6}));
    EXPECT_TRUE(text.hidesSomething(5));
    EXPECT_FALSE(text.hidesSomething(6));
    text.styled.clear();
    text.setSelectedRange({text.lineStart(6) + 4, 0});
    EXPECT_TRUE(text.styled.empty()) << "a move within the line";
}

TEST_F(EditorTest, lookChanges_restyleNothing) {
    auto doc = open("a.md", manuscript(10));
    coordinator.update(doc, config);
    text.styled.clear();
    EditorConfig bigger = config;
    bigger.fontSize = 22;
    bigger.theme = AppTheme::sepia;
    bigger.focusMode = true;
    coordinator.update(doc, bigger);
    EXPECT_TRUE(text.styled.empty());
    EXPECT_EQ(text.appearance.fontSize, 22);
    // Focus mode dims all but the caret's line, and follows the caret.
    EXPECT_EQ(text.dimmed, (TextRange{0, text.lineStart(1)}));
    text.setSelectedRange({text.lineStart(3) + 1, text.lineStart(4) - text.lineStart(3)});
    EXPECT_EQ(text.dimmed, (TextRange{text.lineStart(3), text.lineStart(5) - text.lineStart(3)}));
    bigger.focusMode = false;
    coordinator.update(doc, bigger);
    EXPECT_FALSE(text.dimmed);
}

TEST_F(EditorTest, commands_editOnTheWritersBehalfAsOneUndoStepEach) {
    auto doc = open("a.md", "- item\nplain [TODO: x] and [TK]");
    coordinator.update(doc, config);
    text.setSelectedRange({6, 0});
    int steps = text.undoSteps;
    EXPECT_TRUE(coordinator.doCommand(EditorCommand::newline));
    EXPECT_EQ(text.text(), "- item\n- \nplain [TODO: x] and [TK]");
    // The caret stood at 6 and "\n- " adds three units, which puts it at 9, ready for the next
    // item.
    EXPECT_EQ(text.selectedRange(), (TextRange{9, 0}));
    EXPECT_EQ(text.undoSteps, steps + 1);
    EXPECT_TRUE(coordinator.doCommand(EditorCommand::newline)) << "an empty item ends the list";
    EXPECT_EQ(text.text(), "- item\n\nplain [TODO: x] and [TK]");

    text.setSelectedRange({2, 0});
    EXPECT_TRUE(coordinator.doCommand(EditorCommand::tab));
    EXPECT_EQ(text.lineText(0), "    - item");
    EXPECT_TRUE(coordinator.doCommand(EditorCommand::backtab));
    EXPECT_EQ(text.lineText(0), "- item");
    text.setSelectedRange({text.lineStart(2), 0});
    // The false result means the model did not handle the key and leaves it to the text view.
    EXPECT_FALSE(coordinator.doCommand(EditorCommand::tab)) << "a paragraph takes a tab as usual";

    text.setSelectedRange({text.lineStart(2), 5});
    steps = text.undoSteps;
    coordinator.toggleWrap("**");
    EXPECT_EQ(text.lineText(2), "**plain** [TODO: x] and [TK]");
    // Both markers go in as one edit, so a single undo takes them out together.
    EXPECT_EQ(text.undoSteps, steps + 1);

    coordinator.jumpToNextPlaceholder();
    EXPECT_EQ(text.lines().text(text.selectedRange().location, text.selectedRange().length), "[TODO: x]");
    coordinator.jumpToNextPlaceholder();
    EXPECT_EQ(text.lines().text(text.selectedRange().location, text.selectedRange().length), "[TK]");
    // The third jump starts at the last note and wraps round to the first. Each of the three jumps
    // also reveals its target, as the count below shows.
    coordinator.jumpToNextPlaceholder();
    EXPECT_EQ(text.lines().text(text.selectedRange().location, text.selectedRange().length), "[TODO: x]");
    EXPECT_EQ(text.revealed, 3);

    config.plainText = true;
    coordinator.update(doc, config);
    coordinator.toggleWrap("_");
    // Markers mean nothing in plain text, so the command answers with a beep.
    EXPECT_EQ(text.beeps, 1);
}

TEST(Utf16, convertsOffsetsBothWays) {
    const std::string text = "a\u00e9\U0001F600b"; // a, é, 😀 (two units), b
    EXPECT_EQ(Utf16::length(text), 5);
    // Unit 4 lies just after the emoji: "a", "é" and the pair make three characters.
    EXPECT_EQ(Utf16::toCodePoints(text, 4), 3);
    EXPECT_EQ(Utf16::toCodePoints(text, 3), 2) << "inside a surrogate pair rounds down";
    EXPECT_EQ(Utf16::fromCodePoints(text, 3), 4);
    // Offsets past the end are held at the end, which is 5 in units and 4 in characters.
    EXPECT_EQ(Utf16::fromCodePoints(text, 99), 5);
    EXPECT_EQ(Utf16::toCodePoints(text, 99), 4);
}

} // namespace
} // namespace scrivlet
