#include <gtest/gtest.h>

#include "appearance/EditorConfig.h"
#include "appearance/Settings.h"

namespace scrivlet {
namespace {

using Key = Settings::Key;

TEST(Settings, freshStore_givesTheDefaults) {
    auto settings = Settings::open(true);
    EXPECT_EQ(settings->viewMode(), ViewMode::write);
    EXPECT_EQ(settings->theme(), AppTheme::system);
    EXPECT_EQ(settings->fontFamily(), FontFamily::quattro);
    EXPECT_DOUBLE_EQ(settings->fontSize(), 16.0);
    EXPECT_EQ(settings->lineWidth(), LineWidth::medium);
    EXPECT_FALSE(settings->flag(Key::focusMode));
    EXPECT_FALSE(settings->flag(Key::typewriter));
    EXPECT_FALSE(settings->flag(Key::hideSyntax));
    EXPECT_TRUE(settings->flag(Key::inlineImages));
    EXPECT_TRUE(settings->flag(Key::keepLineBreaks));
    EXPECT_TRUE(settings->flag(Key::showStatusBar));
    EXPECT_FALSE(settings->flag(Key::welcomeShown));
    EXPECT_TRUE(settings->recentFolders().empty());
    EXPECT_FALSE(settings->lastFolder());
    EXPECT_FALSE(settings->lastFile());
}

TEST(Settings, unknownStoredStrings_readAsTheDefault) {
    // Written behind the facade, as a hand edit would.
    auto store = Settings::openStore(true);
    store->set_string("view-mode", "outline");
    store->set_string("theme", "blue");
    store->set_string("font-family", "");
    store->set_string("line-width", "WIDE");
    Settings settings(store);
    EXPECT_EQ(settings.viewMode(), ViewMode::write);
    EXPECT_EQ(settings.theme(), AppTheme::system);
    EXPECT_EQ(settings.fontFamily(), FontFamily::quattro);
    EXPECT_EQ(settings.lineWidth(), LineWidth::medium);
}

TEST(Settings, valuesRoundTripAndEachKeySignalsItsOwnChange) {
    auto settings = Settings::open(true);
    int themeChanges = 0;
    int sizeChanges = 0;
    settings->signalChanged(Key::theme).connect([&] { ++themeChanges; });
    settings->signalChanged(Key::fontSize).connect([&] { ++sizeChanges; });

    settings->setTheme(AppTheme::sepia);
    EXPECT_EQ(settings->theme(), AppTheme::sepia);
    EXPECT_EQ(themeChanges, 1);
    EXPECT_EQ(sizeChanges, 0);

    settings->setFontSize(17.5);
    EXPECT_DOUBLE_EQ(settings->fontSize(), 17.5);
    EXPECT_EQ(sizeChanges, 1);

    settings->setRecentFolders({"/a", "/b"});
    EXPECT_EQ(settings->recentFolders(), (std::vector<std::string>{"/a", "/b"}));
    settings->reset(Key::recentFolders);
    EXPECT_TRUE(settings->recentFolders().empty());

    settings->setLastFile("/book/ch 1.md");
    EXPECT_EQ(settings->lastFile(), "/book/ch 1.md");
    settings->setLastFile(std::nullopt);
    EXPECT_FALSE(settings->lastFile());
    EXPECT_EQ(Settings::keyName(Key::viewMode), std::string("view-mode"));
}

TEST(EditorConfig, config_followsModeAndFileKind) {
    auto settings = Settings::open(true);
    settings->setFlag(Key::hideSyntax, true);
    settings->setFlag(Key::inlineImages, true);
    settings->setFlag(Key::focusMode, true);
    settings->setLineWidth(LineWidth::narrow);

    const EditorConfig write = editorConfig(*settings, true, false);
    EXPECT_TRUE(write.hideSyntax);
    EXPECT_TRUE(write.inlineImages);
    EXPECT_EQ(write.lineWidth, LineWidth::narrow);

    const EditorConfig split = editorConfig(*settings, false, false);
    EXPECT_FALSE(split.hideSyntax);
    EXPECT_FALSE(split.inlineImages);
    EXPECT_TRUE(split.focusMode);

    const EditorConfig plain = editorConfig(*settings, true, true);
    EXPECT_TRUE(plain.plainText);
    EXPECT_EQ(plain.lineWidth, LineWidth::wide);
    EXPECT_FALSE(plain.hideSyntax);
    EXPECT_FALSE(plain.inlineImages);
    EXPECT_TRUE(plain.scaleHeadings);
    EXPECT_TRUE(plain.focusMode);
    EXPECT_NE(write, split);
}

TEST(FontSizes, stepsAndCycle) {
    EXPECT_EQ(FontSizes::bigger(28), 28);
    EXPECT_EQ(FontSizes::bigger(30), 28);
    EXPECT_EQ(FontSizes::bigger(16), 17);
    EXPECT_EQ(FontSizes::smaller(11), 11);
    EXPECT_EQ(FontSizes::smaller(16), 15);
    const std::pair<double, double> cycle[] = {{28, 14}, {15, 16}, {17.5, 18}, {24, 28}, {10, 14}};
    for (auto [from, to] : cycle) {
        EXPECT_EQ(FontSizes::nextInCycle(from), to) << from;
    }
}

TEST(ViewModeAndLineWidth, rawValues) {
    EXPECT_FALSE(viewModeFromRaw("outline"));
    EXPECT_EQ(viewModeFromRaw("split"), ViewMode::split);
    EXPECT_EQ(points(LineWidth::wide), 880);
    EXPECT_EQ(displayName(LineWidth::narrow), "Narrow");
}

} // namespace
} // namespace scrivlet
