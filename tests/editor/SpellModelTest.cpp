/*
 * Tests SpellModel, which looks for misspelt words and reports the ranges of a line through a
 * callback. SpellFixture joins it to a text in memory, a fake checker, a hand-advanced clock and a
 * list of underlines that stands in for the view. Tests change text and view together with edit(),
 * advance the clock so that pending checks run, and then look at the order of the reports or at
 * the underlines that result. Because time moves by hand, they can also tell what happens at once
 * from what waits for a slice or a typing pause.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "editor/SpellModel.h"
#include "settings/Settings.h"
#include "support/ManualScheduler.h"
#include "support/MemoryStyledText.h"
#include "text/TextUnits.h"

namespace scrivlet {
namespace {

using test::ManualScheduler;
using test::MemoryStyledText;
using Words = std::vector<std::string>;

// Knows every word but a few misspellings.
class FakeSpellChecker final : public SpellChecker {
public:
    bool available() const override { return isAvailable; }
    // Counts the question and runs the hook before it answers. The counter is mutable because the
    // interface makes this method const.
    bool isCorrect(std::string_view word) const override {
        ++checks;
        if (onCheck) {
            onCheck();
        }
        const std::string w(word);
        // Any word starting with "wrong" is misspelt, which gives tests as many different
        // misspellings as they need. Acceptance wins over both rules.
        return (!wrong.contains(w) && !w.starts_with("wrong")) || accepted.contains(w);
    }
    std::vector<std::string> suggestions(std::string_view) const override { return {}; }
    // Adding and ignoring fill the same set, so the checker answers alike after either.
    void addToDictionary(std::string_view word) override { accepted.emplace(word); }
    void ignore(std::string_view word) override { accepted.emplace(word); }

    bool isAvailable = true;
    std::set<std::string> wrong{"teh", "Teh", "wrod", "speling"};
    std::set<std::string> accepted;
    std::function<void()> onCheck;
    mutable int checks = 0;
};

// The text, the checker, the clock and a view that keeps the reported underlines and, like the
// text view, carries them along with the text an edit moves. The view shows every line unless a
// test scrolls it.
class SpellFixture {
public:
    // The view needs one entry per line before the first report, since the callback uses at(),
    // which throws for a line the view does not have.
    explicit SpellFixture(const std::string& content)
        : text(content), view(static_cast<size_t>(text.lineCount())),
          spell(text, clock, [this](int64_t line, const std::vector<TextRange>& misspelt) {
              view.at(static_cast<size_t>(line)) = misspelt;
              reported.push_back(line);
          }) {
        spell.setChecker(&checker);
        // Counting all lines as visible keeps distance from the view out of tests that are not
        // about scrolling.
        spell.visibleLines(0, text.lineCount());
    }

    void checkAll() {
        spell.setEnabled(true);
        finish();
    }
    void finish() {
        // Runs until the model has nothing pending and the clock holds no timer. The cap ends the
        // loop even if the model never settles; each step is a whole typing pause.
        for (int slice = 0; slice < 10000 && (spell.pending() || clock.pendingCount() > 0); ++slice) {
            clock.advance(SpellModel::typingPause);
        }
    }

    // Changes the text first, then the view, then tells the model, so reports meet line numbers
    // that already fit. Extra lines copy the underlines of the first replaced line: one line split
    // into three shows its old underlines three times. Joined lines keep the first line's alone.
    // The model has to correct such leftovers by reporting the edited lines anew.
    void edit(int64_t location, int64_t length, const std::string& replacement) {
        const LineTable::Edit lines = text.replace(location, length, replacement);
        const auto first = view.begin() + lines.firstLine;
        std::vector<std::vector<TextRange>> carried(first, first + lines.removedLines);
        carried.resize(static_cast<size_t>(lines.addedLines), carried.empty() ? std::vector<TextRange>{} : carried[0]);
        // Erasing invalidates the iterators from that point on, so the insert position is worked
        // out again from begin().
        view.erase(first, first + lines.removedLines);
        view.insert(view.begin() + lines.firstLine, carried.begin(), carried.end());
        spell.textDidChange(lines);
    }
    void type(int64_t location, const std::string& characters) {
        // Goes byte by byte, so it takes ASCII text only. The clock also moves 0.1 s after the
        // last character, which tests of the pause have to count in.
        for (const char c : characters) {
            edit(location++, 0, std::string(1, c));
            clock.advance(0.1);
        }
    }

    // The underlined words as "line:word".
    Words underlined() const {
        Words out;
        for (size_t line = 0; line < view.size(); ++line) {
            // Ranges count UTF-16 units within their line, so the line is converted before a word
            // is cut out.
            const std::u16string units = TextUnits::fromUtf8(text.lineText(static_cast<int64_t>(line)));
            for (const TextRange& range : view[line]) {
                out.push_back(std::to_string(line) + ":" +
                              TextUnits::toUtf8(std::u16string_view(units).substr(static_cast<size_t>(range.location),
                                                                                  static_cast<size_t>(range.length))));
            }
        }
        return out;
    }

    MemoryStyledText text;
    FakeSpellChecker checker;
    ManualScheduler clock;
    std::vector<std::vector<TextRange>> view;
    std::vector<int64_t> reported;
    // Declared last, because its callback writes to view and reported; it is built after them and
    // destroyed before them.
    SpellModel spell;
};

std::string repeatedLines(int count, const std::string& line) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        // The line feed goes between lines and not after the last, so the text has exactly count
        // lines.
        out += (i ? "\n" : "") + line;
    }
    return out;
}

TEST(SpellModel, setEnabled_checksOnlyProseInSlicesNeverAtOnce) {
    SpellFixture f("A teh line.\n`teh` and [teh](teh.md) and https://teh.example\n```\nteh\n```\nwrod "
                   "[TODO: teh]");
    f.spell.setEnabled(true);
    EXPECT_TRUE(f.reported.empty());
    f.finish();
    EXPECT_EQ(f.underlined(), (Words{"0:teh", "1:teh", "5:wrod", "5:teh"}));
    EXPECT_FALSE(f.spell.pending());
    EXPECT_EQ(f.clock.pendingCount(), 0u);
}

TEST(SpellModel, slices_stopAtTheirLineCapAndTheirTime) {
    SpellFixture f(repeatedLines(1000, "teh"));
    f.spell.setEnabled(true);
    f.clock.advance(SpellModel::slicePause);
    EXPECT_EQ(f.reported.size(), static_cast<size_t>(SpellModel::sliceLines));

    // Each word costing 4 ms, a slice stops once 10 ms have gone.
    SpellFixture slow("wronga\nwrongb\nwrongc\nwrongd\nwronge");
    slow.checker.onCheck = [&] { slow.clock.advance(0.004); };
    slow.spell.setEnabled(true);
    slow.clock.advance(SpellModel::slicePause);
    EXPECT_EQ(slow.reported, (std::vector<int64_t>{0, 1, 2}));
    slow.checker.onCheck = nullptr;
    slow.finish();
    EXPECT_EQ(slow.reported.size(), 5u);
}

TEST(SpellModel, repeatedWords_areAskedOnce) {
    SpellFixture f(repeatedLines(50, "teh cat sat"));
    f.checkAll();
    // The 50 lines hold 150 words but three different ones, so the model must remember its
    // verdicts.
    EXPECT_EQ(f.checker.checks, 3);
}

// Lines [first, end) in the order they are checked: those shown, then as many above, then as
// many below.
std::vector<int64_t> nearOrder(int64_t first, int64_t end) {
    std::vector<int64_t> lines;
    const int64_t shown = end - first;
    // For 600 to 620 this gives 600 to 619, then 580 to 599, then 620 to 639. Nothing is cut off
    // at the ends of the text, so the range must lie at least its own length away from both.
    for (const auto& [from, to] : {std::pair{first, end}, {first - shown, first}, {end, end + shown}}) {
        for (int64_t line = from; line < to; ++line) {
            lines.push_back(line);
        }
    }
    return lines;
}

TEST(SpellModel, linesFarFromTheView_areCheckedOnlyWhenNearItOrOutOfDate) {
    SpellFixture f(repeatedLines(1000, "teh"));
    // Narrows the view before checking is switched on; otherwise the fixture's full range would
    // have all 1000 lines checked.
    f.spell.visibleLines(600, 620);
    f.spell.setEnabled(true);
    f.finish();
    EXPECT_EQ(f.reported, nearOrder(600, 620));

    // Scrolled on, the lines coming into view are checked; those left behind keep their state.
    f.reported.clear();
    f.spell.visibleLines(900, 910);
    f.finish();
    EXPECT_EQ(f.reported, nearOrder(900, 910));
    // The first view checked 60 lines and the second 30, with no line in both, and the earlier
    // underlines stay.
    EXPECT_EQ(f.underlined().size(), 90u);

    // An accepted word is taken off every line that shows it, near the view or not, and off
    // no other line.
    f.reported.clear();
    f.spell.addToDictionary("teh");
    f.finish();
    EXPECT_EQ(f.reported.size(), 90u);
    EXPECT_EQ(f.underlined(), Words{});
}

TEST(SpellModel, typing_isCheckedOnlyOnceTypingPauses) {
    SpellFixture f("Fine.\nteh end");
    f.checkAll();
    f.reported.clear();
    // The word at the caret is not marked while it is typed, nor is anything else checked.
    f.type(5, " speling");
    EXPECT_TRUE(f.reported.empty());
    EXPECT_EQ(f.underlined(), (Words{"1:teh"}));
    // Typing already left 0.1 s after the last character, so this stops 0.01 s short of the pause.
    // The 0.02 s that follow go 0.01 s past it.
    f.clock.advance(SpellModel::typingPause - 0.11);
    EXPECT_TRUE(f.reported.empty());
    f.clock.advance(0.02);
    EXPECT_EQ(f.underlined(), (Words{"0:speling", "1:teh"}));
}

TEST(SpellModel, edits_shiftTheResultsOfOtherLines) {
    SpellFixture f("teh one\nfine\nwrod two\nfine\nfine\nlast teh");
    f.checkAll();
    // Two lines in at the top, one line out in the middle.
    f.edit(0, 0, "New\nlines\n");
    f.edit(f.text.lineStart(3), f.text.lineLength(3) + 1, "");
    ASSERT_EQ(f.text.lineText(6), "last teh");
    // Asked before any further check has run, so the stored result must have moved with its line.
    // The answer is in units of the whole text, not of the line.
    EXPECT_EQ(f.spell.misspeltAt(f.text.lineStart(6) + 6), (Misspelling{{f.text.lineStart(6) + 5, 3}, "teh"}));
    f.finish();
    EXPECT_EQ(f.underlined(), (Words{"2:teh", "3:wrod", "6:teh"}));

    // Joining two lines moves underlines about in the view; the edited lines are reported anew.
    f.edit(f.text.lineStart(3) - 1, 1, " ");
    f.finish();
    EXPECT_EQ(f.underlined(), (Words{"2:teh", "2:wrod", "5:teh"}));
}

TEST(SpellModel, editThatDoesNotFitTheKnownLines_reportsEveryLineAnew) {
    SpellFixture f("teh\nfine\nwrod");
    f.checkAll();
    f.reported.clear();
    f.text.replace(0, 0, "fine\n");
    f.view.insert(f.view.begin(), std::vector<TextRange>{});
    // The text went from three lines to four, but this edit says that one line became one. The
    // count no longer fits what the model knows, so it reports all four lines, those without
    // mistakes included.
    f.spell.textDidChange({0, 1, 1});
    f.finish();
    EXPECT_EQ(f.reported, (std::vector<int64_t>{0, 1, 2, 3}));
    EXPECT_EQ(f.underlined(), (Words{"1:teh", "3:wrod"}));
}

TEST(SpellModel, codeFences_changeWhichLinesAreChecked) {
    SpellFixture f("teh\n```\nteh\n```\nteh");
    f.checkAll();
    EXPECT_EQ(f.underlined(), (Words{"0:teh", "4:teh"}));
    f.edit(f.text.lineStart(1), 4, "");
    f.finish();
    // With the first fence gone, the other one opens a block that runs to the end and takes in the
    // last "teh". A new fence at the top then pairs with it, which makes the lines between code
    // and the last line prose again.
    EXPECT_EQ(f.underlined(), (Words{"0:teh", "1:teh"}));
    f.edit(0, 0, "```\n");
    f.finish();
    EXPECT_EQ(f.underlined(), (Words{"4:teh"}));
}

TEST(SpellModel, setEnabled_offClearsEveryUnderlineAndStops) {
    SpellFixture f("teh\nfine\nwrod\nfine");
    f.checkAll();
    // The lines of an edit waiting for the pause may show underlines the edit carried there.
    f.edit(f.text.lineStart(2), 0, "x");
    f.reported.clear();
    f.spell.setEnabled(false);
    // Clearing happens within the call, without the clock, and covers lines that had no mistakes.
    // The check waiting for the pause is dropped too.
    EXPECT_EQ(f.reported, (std::vector<int64_t>{0, 1, 2, 3}));
    EXPECT_EQ(f.underlined(), Words{});
    EXPECT_EQ(f.clock.pendingCount(), 0u);
    EXPECT_FALSE(f.spell.misspeltAt(1));
    // Edited while checking is off; once it is on again, the model has to work from the text as it
    // now stands, "teh teh".
    f.edit(0, 0, "teh ");
    f.finish();
    EXPECT_EQ(f.underlined(), Words{});

    f.spell.setEnabled(true);
    f.finish();
    EXPECT_EQ(f.underlined(), (Words{"0:teh", "0:teh"}));
}

TEST(SpellModel, unavailableChecker_checksNothing) {
    SpellFixture f("teh");
    f.checker.isAvailable = false;
    f.checkAll();
    EXPECT_FALSE(f.spell.active());
    EXPECT_EQ(f.checker.checks, 0);
    EXPECT_EQ(f.clock.pendingCount(), 0u);
}

TEST(SpellModel, setChecker_laterOrAnotherChecksEveryLineAgain) {
    SpellFixture f("teh\nwrod");
    f.spell.setChecker(nullptr);
    f.checkAll();
    EXPECT_FALSE(f.spell.active());
    EXPECT_TRUE(f.reported.empty());
    // Checking was already enabled, so the arrival of a checker is enough to start it.
    f.spell.setChecker(&f.checker);
    f.finish();
    EXPECT_EQ(f.underlined(), (Words{"0:teh", "1:wrod"}));
    FakeSpellChecker other;
    other.wrong = {"wrod"};
    f.spell.setChecker(&other);
    f.finish();
    EXPECT_EQ(f.underlined(), (Words{"1:wrod"}));
}

TEST(SpellModel, addToDictionaryAndIgnore_recheckTheLinesThatHeldTheWord) {
    for (const bool add : {true, false}) {
        SpellFixture f("teh\nwrod\nfine\nTeh start");
        f.checkAll();
        f.reported.clear();
        if (add) {
            f.spell.addToDictionary("teh");
        } else {
            f.spell.ignore("teh");
        }
        EXPECT_TRUE(f.checker.accepted.contains("teh"));
        // A dictionary may accept the word's other cases too: their lines are checked again.
        f.checker.accepted.insert("Teh");
        f.clock.advance(SpellModel::slicePause);
        EXPECT_EQ(f.reported, (std::vector<int64_t>{0, 3})) << add;
        EXPECT_EQ(f.underlined(), (Words{"1:wrod"})) << add;
    }
}

TEST(SpellModel, misspeltAt_findsTheWordWithEitherEnd) {
    SpellFixture f("ok teh\n😀 wrod fine");
    f.checkAll();
    const int64_t second = f.text.lineStart(1);
    // The first "teh" covers units 3 to 6, and 6, just after it, still finds it. On the second
    // line the emoji takes two units and the space one, so "wrod" runs from 3 to 7 and 8 is
    // already outside. Locations before or beyond the text find nothing.
    const struct {
        int64_t location;
        std::optional<Misspelling> expected;
    } cases[] = {
        {2, std::nullopt},
        {3, Misspelling{{3, 3}, "teh"}},
        {5, Misspelling{{3, 3}, "teh"}},
        {6, Misspelling{{3, 3}, "teh"}},
        {second + 3, Misspelling{{second + 3, 4}, "wrod"}},
        {second + 7, Misspelling{{second + 3, 4}, "wrod"}},
        {second + 8, std::nullopt},
        {-1, std::nullopt},
        {f.text.length() + 1, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(f.spell.misspeltAt(c.location), c.expected) << c.location;
    }
}

TEST(SpellModel, textDidLoad_checksTheNewTextAlone) {
    SpellFixture f("teh\nteh");
    f.checkAll();
    f.text.replace(0, f.text.length(), "fine\nwrod\nfine");
    // Text and view are replaced by hand, and the model hears of a load instead of an edit.
    f.view.assign(3, {});
    f.reported.clear();
    f.spell.textDidLoad();
    f.finish();
    // After a load the lines without mistakes are not reported, so the view must start without
    // underlines.
    EXPECT_EQ(f.reported, (std::vector<int64_t>{1}));
    EXPECT_EQ(f.underlined(), (Words{"1:wrod"}));
}

TEST(SpellModel, checkSpellingSetting_isOnByDefault) {
    // Nothing sets the flag beforehand, so this is what newly opened settings answer.
    EXPECT_TRUE(Settings::open(true)->flag(Settings::Key::checkSpelling));
}

} // namespace
} // namespace scrivlet
