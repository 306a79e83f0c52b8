// The status bar's counts, items and cycles, and the chrome state's timing.

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "quietbar/ChromeModel.h"
#include "quietbar/QuietBarModel.h"
#include "support/ManualScheduler.h"
#include "support/TempFolder.h"
#include "text/TextStats.h"
#include "util/GroupedCount.h"

namespace scrivlet {
namespace {

TEST(TextStats, countsWordsAndNotes) {
    struct Case {
        const char* text;
        int64_t words;
        int64_t notes;
    };
    const Case cases[] = {
        {"", 0, 0},
        {"It’s 3 o'clock—isn't it?", 5, 0},
        {"don't", 1, 0},
        {"e-mail", 2, 0},
        {"3.14", 2, 0},
        {"... -- !!", 0, 0},
        {"  two\twords\n", 2, 0},
        {"Ελληνικά και русский текст", 4, 0},
        {"नमस्ते दुनिया", 2, 0}, // combining vowel signs stay inside the word
        {"café naïve", 2, 0}, // decomposed accents too
        {"漢字かな", 1, 0},   // no spaces between: one run
        {"[TODO: fix] and [IMAGE: map]\n[TK]", 6, 3},
        {"[todo: lower case is no note]", 6, 0},
        {"[TODO: no\nclosing] bracket", 4, 0},
        {"see [the map](m.png) and [TK]", 7, 1}, // a note after another bracket on its line
        {"a [ [BC: c]\n[", 3, 1},
    };
    for (const Case& c : cases) {
        const TextStats stats = TextStats::of(c.text);
        EXPECT_EQ(stats.words, c.words) << c.text;
        EXPECT_EQ(stats.notes, c.notes) << c.text;
    }
}

TEST(TextStats, readingTimeRoundsHalvesUpAndShowsAtLeastOneMinute) {
    // The pairs fit 230 words a minute: 345 / 230 is exactly 1.5 and rounds up to 2, while 344
    // falls just short and gives 1. 114 words would round to 0 and are raised to 1, as is an empty
    // text.
    const std::pair<int64_t, int64_t> cases[] = {{0, 1}, {114, 1}, {115, 1}, {344, 1}, {345, 2}, {2300, 10}};
    for (const auto& [words, minutes] : cases) {
        // The inner parentheses are needed: the preprocessor does not group by braces, so the
        // comma in {words, 0} would otherwise split the macro's arguments.
        EXPECT_EQ((TextStats{words, 0}.readingMinutes()), minutes) << words;
    }
}

TEST(ChromeModel, typingHidesTheBarAndOnlyALaterMovementBringsItBack) {
    test::ManualScheduler clock;
    ChromeModel chrome(clock);
    int changes = 0;
    chrome.signalBarVisibleChanged().connect([&] { ++changes; });
    clock.advance(10);
    chrome.revealBar();
    EXPECT_TRUE(chrome.barVisible());
    chrome.typed();
    EXPECT_FALSE(chrome.barVisible());
    clock.advance(0.3);
    chrome.revealBar();
    EXPECT_FALSE(chrome.barVisible()) << "a movement 0.3 s after the keystroke";
    clock.advance(0.25);
    chrome.revealBar();
    EXPECT_FALSE(chrome.barVisible()) << "0.55 s after";
    // This adds up to 1 s since the keystroke but only 0.45 s since the last refused movement. A
    // movement 0.55 s after the key was still refused, so the wait must run from typing and not
    // start over with each movement.
    clock.advance(0.45);
    chrome.revealBar();
    EXPECT_TRUE(chrome.barVisible()) << "1 s after";
    chrome.typed();
    chrome.typed();
    // The three changes are hide, show, hide. The first revealBar() finds the bar already visible
    // and the last typed() finds it already hidden, so neither signals.
    EXPECT_EQ(changes, 3);
}

TEST(ChromeModel, distractionFreeReportsOnlyChanges) {
    test::ManualScheduler clock;
    ChromeModel chrome(clock);
    int changes = 0;
    chrome.signalDistractionFreeChanged().connect([&] { ++changes; });
    chrome.toggleDistractionFree();
    EXPECT_TRUE(chrome.distractionFree());
    chrome.setDistractionFree(true);
    chrome.toggleDistractionFree();
    EXPECT_FALSE(chrome.distractionFree());
    // Only the two toggles count; setting true while the mode is already on is silent.
    EXPECT_EQ(changes, 2);

    // Full screen left by the window manager's own key ends the mode; entering it changes nothing.
    chrome.setDistractionFree(true);
    chrome.fullScreenChanged(true);
    EXPECT_TRUE(chrome.distractionFree());
    chrome.fullScreenChanged(false);
    EXPECT_FALSE(chrome.distractionFree());
    chrome.fullScreenChanged(false);
    // Two more than before: the mode set on, then ended by leaving full screen. The second
    // fullScreenChanged(false) finds the mode already off and adds nothing.
    EXPECT_EQ(changes, 4);
}

class QuietBar : public testing::Test {
protected:
    void SetUp() override {
        document = MarkdownDocument::load(folder.write("a.md", "One two [TODO: three]\n"), clock);
        // A failed load stops here, before the bar is handed a null document; GoogleTest then
        // skips the test body.
        ASSERT_TRUE(document);
        bar.setDocument(document);
    }
    // Looks an item up by kind and not by position, because items can drop out of the row and
    // shift those after them. "(none)" tells a missing item from one with an empty title.
    std::string title(QuietBarModel::Kind kind) const {
        for (const auto& item : bar.items()) {
            if (item.kind == kind) {
                return item.title;
            }
        }
        return "(none)";
    }
    // The order of these members matters: bar is built from settings, chrome and clock, and chrome
    // from clock, so each must be declared after what it uses. Destruction runs the other way
    // round.
    test::TempFolder folder;
    test::ManualScheduler clock;
    std::shared_ptr<Settings> settings = Settings::open(true);
    ChromeModel chrome{clock};
    QuietBarModel bar{*settings, chrome, clock};
    std::shared_ptr<MarkdownDocument> document;
};

TEST_F(QuietBar, itemsInOrderWithTheirTitles) {
    std::vector<std::string> titles;
    for (const auto& item : bar.items()) {
        titles.push_back(item.title);
    }
    EXPECT_EQ(titles,
              (std::vector<std::string>{"16px", "Quattro", "Duo", "Monospace", "Lato", "Serif", "Charter", "Random",
                                        "4 words", "1 min", "1 placeholder", "System", "Distraction-free", "Saved"}));
    // The positions follow the list above: 1 is Quattro, 2 Duo, 8 the word count and 10 the
    // placeholders. A new item in the row moves them.
    EXPECT_TRUE(bar.items()[1].active);
    EXPECT_FALSE(bar.items()[2].active);
    EXPECT_TRUE(bar.items()[10].tinted);
    EXPECT_TRUE(bar.items()[8].plain);
    EXPECT_EQ(bar.fontMenu().title, "Quattro") << "the font button in a narrow row";

    document->editorDidChange(std::string("[NOTE] and [TK]"));
    bar.textEdited();
    // textEdited() does not count at once; the new counts are due when countDelay has passed, so
    // without this step the old title would still be read.
    clock.advance(QuietBarModel::countDelay);
    EXPECT_EQ(title(QuietBarModel::Kind::notes), "2 placeholders");
    EXPECT_EQ(title(QuietBarModel::Kind::saveState), "Edited");
    document->editorDidChange(std::string("No notes."));
    bar.textEdited();
    clock.advance(QuietBarModel::countDelay);
    // With no notes left the item is gone from the row altogether; there is no "0 placeholders".
    EXPECT_EQ(title(QuietBarModel::Kind::notes), "(none)");
    chrome.toggleDistractionFree();
    EXPECT_EQ(title(QuietBarModel::Kind::distractionFree), "Exit Focus");
}

// The keys in the tooltips are the ones in the shortcut table, written as the header bar writes them.
TEST_F(QuietBar, tooltipsNameTheKeysOfTheShortcutTable) {
    const std::pair<QuietBarModel::Kind, const char*> cases[] = {
        {QuietBarModel::Kind::size,
         "Text size: click to cycle (Ctrl++ bigger \u00b7 Ctrl+\u2212 smaller \u00b7 Ctrl+0 reset)"},
        {QuietBarModel::Kind::theme,
         "Theme: click to cycle (Ctrl+Alt+1 Light \u00b7 Ctrl+Alt+2 Paper \u00b7 Ctrl+Alt+3 Sepia "
         "\u00b7 Ctrl+Alt+4 Dark)"},
        {QuietBarModel::Kind::distractionFree, "Distraction-free: hide everything, go fullscreen (Ctrl+Shift+D)"},
        {QuietBarModel::Kind::saveState, "Saves automatically (Ctrl+S to save now)"},
    };
    for (const auto& [kind, help] : cases) {
        // Kept in a local so that begin, end and the iterator found all belong to one container
        // that outlives the checks.
        const auto items = bar.items();
        const auto item = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item.kind == kind; });
        // Must be fatal, since the next line dereferences the iterator.
        ASSERT_NE(item, items.end()) << help;
        EXPECT_EQ(item->help, help);
    }
}

TEST_F(QuietBar, sizeAndThemeCycle) {
    // The next size is the first step above the current one, so 15 goes to 16 and 17.5 to 18. From
    // the largest step, 28, or beyond it, the cycle wraps to 14; a size below the steps, such as
    // 11, also goes to 14.
    const std::pair<double, double> sizes[] = {{28, 14}, {15, 16}, {17.5, 18}, {30, 14}, {11, 14}};
    for (const auto& [from, to] : sizes) {
        EXPECT_EQ(QuietBarModel::nextSize(from), to) << from;
    }
    settings->setFontSize(17.5);
    // The title cuts the fraction off and does not round, while the setting keeps 17.5 and the
    // cycle goes on from that value.
    EXPECT_EQ(title(QuietBarModel::Kind::size), "17px");
    bar.cycleSize();
    EXPECT_EQ(settings->fontSize(), 18);

    std::vector<AppTheme> seen;
    // Five steps from the default, system, pass through each theme once and end where they began.
    for (int i = 0; i < 5; ++i) {
        bar.cycleTheme();
        seen.push_back(settings->theme());
    }
    EXPECT_EQ(seen,
              (std::vector<AppTheme>{AppTheme::light, AppTheme::paper, AppTheme::sepia, AppTheme::dark, AppTheme::system}));
}

TEST_F(QuietBar, randomFontNeverRepeatsAndAQuickPickEndsIt) {
    for (size_t index = 0; index < 8; ++index) {
        const FontFamily before = settings->fontFamily();
        // The function passed in replaces chance with a fixed index. Index 0 yields Quattro when
        // Duo is set, as below, yet the first pass starts at Quattro and must land elsewhere: the
        // current family is no candidate.
        bar.randomFont([index](size_t) { return index; });
        EXPECT_NE(settings->fontFamily(), before);
    }
    bar.randomFont();
    // Here the choice is really random, so the expected title is built from whatever family the
    // setting now holds.
    EXPECT_EQ(title(QuietBarModel::Kind::randomFont), "Random [" + std::string(displayName(settings->fontFamily())) + "]");
    EXPECT_TRUE(bar.items()[7].active);

    // A quick pick of the very family the random item chose: active, and the random item resets.
    settings->setFontFamily(FontFamily::duo);
    bar.randomFont([](size_t) { return 0; }); // Quattro
    ASSERT_EQ(settings->fontFamily(), FontFamily::quattro);
    EXPECT_FALSE(bar.items()[1].active);
    // The family stays Quattro, so the random item cannot rely on a changed setting to reset; the
    // pick itself has to clear it.
    bar.pickFamily(FontFamily::quattro);
    EXPECT_TRUE(bar.items()[1].active);
    EXPECT_EQ(title(QuietBarModel::Kind::randomFont), "Random");
}

TEST_F(QuietBar, countsWaitUntilTheBarIsBackWhileTyping) {
    ASSERT_EQ(bar.stats().words, 4);
    chrome.typed();
    document->editorDidChange(std::string("one two three four five six"));
    bar.textEdited();
    clock.advance(5);
    EXPECT_TRUE(bar.countsOutOfDate()) << "nothing is counted while the bar is away";
    EXPECT_EQ(bar.stats().words, 4);
    // The 5 s are past the time in which typing holds the bar back, so this shows it. The clock is
    // not advanced afterwards: the overdue count must be done within this call.
    chrome.revealBar();
    EXPECT_FALSE(bar.countsOutOfDate());
    EXPECT_EQ(bar.stats().words, 6);
}

TEST_F(QuietBar, aChapterOfABookShowsTheBooksWordsAndItsReadingTimeAndNotesOnHover) {
    folder.write("Book.txt", "a.md\nb.md\n");
    std::string longer;
    for (int i = 0; i < 14000; ++i) {
        longer += "word ";
    }
    folder.write("b.md", longer + "[TODO: end]\n");
    bar.setBook(loadBook(folder.path()));
    ASSERT_TRUE(bar.bookStats());
    // Grouped the user's way ("14,006" in English).
    const auto grouped = [](int64_t count) { return util::groupedCount(count); };
    EXPECT_EQ(title(QuietBarModel::Kind::words), "4 words · " + grouped(14006) + " in book");
    const auto items = bar.items();
    const auto words =
        std::find_if(items.begin(), items.end(), [](const auto& item) { return item.kind == QuietBarModel::Kind::words; });
    EXPECT_EQ(words->help,
              "This chapter: 4 words. The book: " + grouped(14006) + " words, 1 h 1 min of reading, 2 notes left.");

    // The writer types: the book's count follows the chapter's.
    document->editorDidChange(std::string("One two three four five six"));
    bar.textEdited();
    clock.advance(QuietBarModel::countDelay);
    // 14,002 + 6: the open chapter counts with its text in the editor, not with the four words
    // written to a.md.
    EXPECT_EQ(title(QuietBarModel::Kind::words), "6 words · " + grouped(14008) + " in book");
    // The edit removed this chapter's only note, so the next one is in b.md.
    EXPECT_EQ(bar.nextChapterWithNote(), folder.path() + "/b.md");

    // A file outside the book is counted alone; so is a folder's only Markdown file.
    bar.setBook(std::nullopt);
    EXPECT_EQ(title(QuietBarModel::Kind::words), "6 words");
    // Both files must go before the reload: a remaining Book.txt would still define the book, and
    // b.md would be a second chapter.
    std::filesystem::remove(folder / "Book.txt");
    std::filesystem::remove(folder / "b.md");
    bar.setBook(loadBook(folder.path()));
    EXPECT_EQ(title(QuietBarModel::Kind::words), "6 words");
}

} // namespace
} // namespace scrivlet
