#include <gtest/gtest.h>

#include <vector>

#include "editor/CaretBlink.h"
#include "support/ManualScheduler.h"

namespace scrivlet {
namespace {

struct Blinking : testing::Test {
    test::ManualScheduler scheduler;
    std::vector<bool> shown;
    CaretBlink blink{scheduler, CaretBlink::Timing{true, 1.2, 10.0}, [this](bool on) { shown.push_back(on); }};
};

TEST_F(Blinking, onAfterActivity_offForAThird_stopsOnAfterTheTimeout) {
    blink.activity();
    scheduler.advance(0.79);
    EXPECT_TRUE(shown.empty()) << "the caret stays on for two thirds of a cycle";
    scheduler.advance(0.02);
    EXPECT_EQ(shown, std::vector<bool>{false});
    scheduler.advance(0.4);
    EXPECT_EQ(shown, (std::vector<bool>{false, true}));

    // A key while it is off brings it back at once and starts the cycle over.
    scheduler.advance(0.8);
    ASSERT_EQ(shown.back(), false);
    blink.activity();
    EXPECT_EQ(shown.back(), true);
    scheduler.advance(0.79);
    EXPECT_EQ(shown.back(), true);

    // Ten seconds after the last activity it stays on, and nothing more is drawn.
    scheduler.advance(10);
    EXPECT_EQ(shown.back(), true);
    const size_t drawn = shown.size();
    scheduler.advance(60);
    EXPECT_EQ(shown.size(), drawn);
}

TEST_F(Blinking, focusLostHidesTheCaretUntilItComesBack) {
    blink.activity();
    blink.focusLost();
    scheduler.advance(5);
    EXPECT_EQ(shown, std::vector<bool>{false});
    blink.activity();
    EXPECT_EQ(shown, (std::vector<bool>{false, true}));
}

TEST(CaretBlinkOff, aDesktopWithoutBlinkingKeepsTheCaretOn) {
    test::ManualScheduler scheduler;
    std::vector<bool> shown;
    CaretBlink blink(scheduler, CaretBlink::Timing{false, 1.2, 10.0}, [&](bool on) { shown.push_back(on); });
    blink.activity();
    scheduler.advance(30);
    EXPECT_TRUE(shown.empty());
}

} // namespace
} // namespace scrivlet
