#include <gtest/gtest.h>

#include <limits>

#include "editor/EditorScrollSync.h"
#include "support/ManualScheduler.h"

namespace scrivlet {
namespace {

// The text engine's scrolling, reduced to what the sync asks and does.
class FakeScrollableText final : public ScrollableText {
public:
    const LineTable& lines() const override { return lines_; }
    std::optional<VisibleTop> visibleTop() const override { return top; }
    void scrollToLine(int64_t line, double fraction) override { moves.push_back({line, fraction}); }
    void scrollToTop() override { moves.push_back({-1, 0}); }
    void scrollToEnd() override { moves.push_back({-2, 0}); }
    void setScrollListener(std::function<void()> listener) override { scrolled = std::move(listener); }

    // The writer scrolls to `line` of the engine, `fraction` into it.
    void scrollBy(int64_t line, double fraction) {
        top = VisibleTop{false, false, line, fraction};
        scrolled();
    }

    LineTable lines_;
    std::optional<VisibleTop> top;
    std::vector<std::pair<int64_t, double>> moves;
    std::function<void()> scrolled;
};

class EditorScrollSyncTest : public testing::Test {
protected:
    void SetUp() override {
        bridge->onEditorScroll = [this](double line) { reported.push_back(line); };
        sync.setBridge(bridge);
    }
    FakeScrollableText text;
    test::ManualScheduler scheduler;
    EditorScrollSync sync{text, scheduler};
    std::shared_ptr<ScrollBridge> bridge = std::make_shared<ScrollBridge>();
    std::vector<double> reported;
};

TEST_F(EditorScrollSyncTest, topVisibleLine_countsLineFeedsOnlyAndHonoursTheEnds) {
    EXPECT_EQ(sync.topVisibleLine(), 0.0) << "an empty text is at the top";
    // The engine breaks lines at CR and U+2029 as well; only line feeds count here.
    text.lines_.setText("one\rtwo\nthree\u2028still three\nfour\u2029five\nsix");
    EXPECT_EQ(sync.topVisibleLine(), std::nullopt) << "not laid out";
    struct Case {
        VisibleTop top;
        double line;
    };
    const Case cases[] = {
        {{true, false, 3, 0.5}, 0},      {{false, true, 3, 0.5}, 1e9},  {{true, true, 0, 0}, 0},
        {{false, false, 0, 0.25}, 1.25}, {{false, false, 1, 0.5}, 1.5}, {{false, false, 2, 0}, 2},
        {{false, false, 4, 0.75}, 3.75}, {{false, false, 5, 2.0}, 5},   {{false, false, 6, 0}, 4},
    };
    for (const Case& c : cases) {
        text.top = c.top;
        EXPECT_DOUBLE_EQ(sync.topVisibleLine().value(), c.line) << c.top.line << " " << c.top.fraction;
    }
}

TEST_F(EditorScrollSyncTest, scrollTo_findsTheLineAndItsFractionWithTheEnds) {
    text.lines_.setText("one\rtwo\nthree\nfour\u2029five\nsix\n");
    const std::pair<double, std::pair<int64_t, double>> cases[] = {
        {0.7, {-1, 0}},
        {1, {-1, 0}},
        {1e8, {-2, 0}},
        {1e9, {-2, 0}},
        {2.5, {2, 0.5}},
        {1.5, {0, 0.5}},
        {3.5, {3, 0.5}},
        {4.25, {5, 0.25}},
        // The empty line after the last line feed, and lines past it: the last line with text.
        {5, {5, 0}},
        {40, {5, 0}},
    };
    for (auto [line, move] : cases) {
        text.moves.clear();
        sync.scrollTo(line);
        ASSERT_EQ(text.moves.size(), 1u) << line;
        EXPECT_EQ(text.moves[0].first, move.first) << line;
        EXPECT_DOUBLE_EQ(text.moves[0].second, move.second) << line;
    }
    text.moves.clear();
    sync.scrollTo(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(text.moves.empty());
}

TEST_F(EditorScrollSyncTest, textWithLineFeedsOnly_mapsEveryLineBothWays) {
    // Lines ending at "\n" or "\r\n" only: the engine's lines are the feed lines.
    text.lines_.setText("one\r\ntwo\n\nfour \u2028 still four\nfive\r\n");
    const int64_t count = text.lines_.lineCount();
    ASSERT_EQ(count, 6);
    for (int64_t line = 0; line < count; ++line) {
        text.top = VisibleTop{false, false, line, 0.5};
        EXPECT_DOUBLE_EQ(sync.topVisibleLine().value(), static_cast<double>(line) + 1.5) << line;
        text.moves.clear();
        sync.scrollTo(static_cast<double>(line) + 1.5);
        ASSERT_EQ(text.moves.size(), 1u);
        // The empty line after the last feed: the last line with text.
        EXPECT_EQ(text.moves[0].first, std::min(line, count - 2)) << line;
    }
}

TEST_F(EditorScrollSyncTest, mixedLineEnds_areCountedAnewAfterTheTextChanges) {
    text.lines_.setText("a\rb\nc\nd");
    text.top = VisibleTop{false, false, 3, 0};
    EXPECT_DOUBLE_EQ(sync.topVisibleLine().value(), 3);
    text.lines_.replace(0, 0, "new\n");
    EXPECT_DOUBLE_EQ(sync.topVisibleLine().value(), 3) << "engine line 3 is now \"c\", on feed line 3";
    text.top = VisibleTop{false, false, 4, 0};
    EXPECT_DOUBLE_EQ(sync.topVisibleLine().value(), 4);
    text.moves.clear();
    sync.scrollTo(4);
    ASSERT_EQ(text.moves.size(), 1u);
    EXPECT_EQ(text.moves[0].first, 4);
}

TEST_F(EditorScrollSyncTest, followingThePreview_isNotEchoedFor250ms) {
    text.lines_.setText("a\nb\nc\nd");
    text.scrollBy(2, 0.5);
    EXPECT_EQ(reported, (std::vector<double>{3.5}));

    bridge->onPreviewScroll(2);
    text.scrollBy(1, 0);
    scheduler.advance(EditorScrollSync::echoDelay);
    text.scrollBy(1, 0.5);
    EXPECT_EQ(reported.size(), 1u);
    scheduler.advance(0.001);
    text.scrollBy(3, 0);
    EXPECT_EQ(reported, (std::vector<double>{3.5, 4}));
}

TEST_F(EditorScrollSyncTest, aMoveOfItsOwnInsideTheEchoPause_isToldWhenThePauseEnds) {
    text.lines_.setText("a\nb\nc\nd\ne");
    // The page moves the editor and it lands there: an echo, never told.
    bridge->onPreviewScroll(2);
    text.scrollBy(1, 0);
    scheduler.advance(1);
    EXPECT_TRUE(reported.empty());
    // The page moves it again and the writer jumps elsewhere in that moment (Ctrl+Home, say).
    bridge->onPreviewScroll(3);
    text.scrollBy(2, 0);
    text.scrollBy(4, 0);
    EXPECT_TRUE(reported.empty());
    scheduler.advance(1);
    EXPECT_EQ(reported, (std::vector<double>{5}));
}

TEST_F(EditorScrollSyncTest, withoutBridge_nothingIsReported) {
    text.lines_.setText("a\nb");
    sync.setBridge(nullptr);
    text.scrollBy(1, 0);
    EXPECT_TRUE(reported.empty());
}

} // namespace
} // namespace scrivlet
