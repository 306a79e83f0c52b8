/*
 * Checks that settings survive whatever the store holds, and that the editor's configuration and
 * font size steps follow from them. Settings wraps a key-value store: it repairs bad values when
 * it is constructed and again when one is written while it is open, so readers and observers meet
 * only usable values. Several tests therefore hold the store as well as the Settings object,
 * writing raw values through one and reading through the other. The order matters: a value set
 * before construction tests the repair at start, one set afterwards tests the repair on change.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "appearance/EditorConfig.h"
#include "settings/Settings.h"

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

Glib::VariantBase strings(const std::vector<std::string>& values) {
    return Glib::Variant<std::vector<Glib::ustring>>::create(std::vector<Glib::ustring>(values.begin(), values.end()));
}

// Builds an optional string as the store keeps it. A null inner value makes an empty maybe, which
// is why the type has to be passed explicitly; otherwise the maybe takes over the floating
// reference of the new string.
Glib::VariantBase maybePath(const std::optional<std::string>& path) {
    GVariant* inner = path ? g_variant_new_string(path->c_str()) : nullptr;
    return Glib::VariantBase(g_variant_new_maybe(G_VARIANT_TYPE_STRING, inner));
}

// Gives distinct absolute paths, "/book/0" up to count - 1, so that a shortened list can only come
// from the length limit and not from dropped duplicates.
std::vector<std::string> folders(int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        out.push_back("/book/" + std::to_string(i));
    }
    return out;
}

// A value no writer of the app makes, as a hand edit or another version would leave it.
struct BadValue {
    const char* key;
    Glib::VariantBase stored;
    // What the store itself must hold once a Settings object has been opened on it.
    Glib::VariantBase repaired;
};

std::vector<BadValue> badValues() {
    using Real = Glib::Variant<double>;
    using Text = Glib::Variant<Glib::ustring>;
    // 5001 characters: absolute, so only its length can rule it out.
    const std::string tooLong = "/" + std::string(5000, 'a');
    // Finite sizes out of range move to the nearer bound, while NaN and infinity say nothing
    // useful and fall back to the default 16, so -HUGE_VAL does not become the minimum. Unknown
    // names, including a wrong case such as "WIDE", become the default. Of 2000 folders the first
    // 8 stay; in the mixed list the empty, relative, repeated and overlong entries go, leaving
    // "/a" and "/b" in order. An unusable last folder or file becomes empty.
    return {
        {"font-size", Real::create(-5), Real::create(Settings::minFontSize)},
        {"font-size", Real::create(0), Real::create(Settings::minFontSize)},
        {"font-size", Real::create(1e6), Real::create(Settings::maxFontSize)},
        {"font-size", Real::create(std::nan("")), Real::create(16)},
        {"font-size", Real::create(-HUGE_VAL), Real::create(16)},
        {"view-mode", Text::create("outline"), Text::create("write")},
        {"theme", Text::create("blue"), Text::create("system")},
        {"font-family", Text::create(""), Text::create("quattro")},
        {"line-width", Text::create("WIDE"), Text::create("medium")},
        {"recent-folders", strings(folders(2000)), strings(folders(8))},
        {"recent-folders", strings({"", "notes", "/a", "/a", tooLong, "/b"}), strings({"/a", "/b"})},
        {"last-folder", maybePath("book"), maybePath(std::nullopt)},
        {"last-file", maybePath(""), maybePath(std::nullopt)},
        {"last-file", maybePath(tooLong), maybePath(std::nullopt)},
    };
}

TEST(Settings, badStoredValues_readAsUsableOnesAndAreWrittenBack) {
    for (const BadValue& bad : badValues()) {
        auto store = Settings::openStore(true);
        store->set_value(bad.key, bad.stored);
        // Constructing Settings does the repair, so the bad value has to be in the store already.
        Settings settings(store);
        Glib::VariantBase now;
        store->get_value(bad.key, now);
        // Reads the store directly, not through Settings, to prove the repair was written back and
        // not merely applied on reading. The comparison covers the type as well as the value.
        EXPECT_TRUE(now.equal(bad.repaired)) << bad.key << ": " << bad.stored.print() << " became " << now.print();
    }
}

TEST(Settings, badStoredValues_typedReads) {
    auto store = Settings::openStore(true);
    store->set_double("font-size", std::nan(""));
    store->set_string("view-mode", "outline");
    store->set_string_array("recent-folders", std::vector<Glib::ustring>(2000, "/book"));
    Settings settings(store);
    EXPECT_DOUBLE_EQ(settings.fontSize(), 16.0);
    EXPECT_EQ(settings.viewMode(), ViewMode::write);
    // All 2000 entries are the same path, so removing duplicates leaves one.
    EXPECT_EQ(settings.recentFolders(), std::vector<std::string>{"/book"});
    // Set by hand within the bounds, a size is used as it stands.
    store->set_double("font-size", 30);
    // 30 lies above 28, the largest step that FontSizes offers, yet it is kept: only the bounds
    // limit a stored size, not the steps.
    EXPECT_DOUBLE_EQ(settings.fontSize(), 30);
}

TEST(Settings, badValueWrittenWhileOpen_isRepairedAndObserversSeeOnlyTheRepair) {
    auto store = Settings::openStore(true);
    Settings settings(store);
    std::vector<double> seen;
    // Records the size at every signal, so a call made with the raw 1e6, or a second call for the
    // repair, would show up as an extra element.
    settings.signalChanged(Key::fontSize).connect([&] { seen.push_back(settings.fontSize()); });
    store->set_double("font-size", 1e6);
    // The repair is complete by the time set_double returns; no main loop has to run in between.
    EXPECT_EQ(store->get_double("font-size"), Settings::maxFontSize);
    EXPECT_EQ(seen, std::vector<double>{Settings::maxFontSize});

    store->set_string_array("recent-folders", std::vector<Glib::ustring>(2000, "/book"));
    EXPECT_EQ(store->get_string_array("recent-folders").size(), 1u);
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
    // The theme change must not reach the font size observer.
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

    // The second argument selects write mode, the third a plain text file.
    const EditorConfig write = editorConfig(*settings, true, false);
    EXPECT_TRUE(write.hideSyntax);
    EXPECT_TRUE(write.inlineImages);
    EXPECT_EQ(write.lineWidth, LineWidth::narrow);

    // Outside write mode the syntax stays visible and images stay out of the text although both
    // flags are on, while focus mode still applies.
    const EditorConfig split = editorConfig(*settings, false, false);
    EXPECT_FALSE(split.hideSyntax);
    EXPECT_FALSE(split.inlineImages);
    EXPECT_TRUE(split.focusMode);

    // Plain text overrides the stored narrow width with wide and drops the Markdown features, even
    // in write mode.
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
    // A size above the top step comes down to that step instead of staying where it is.
    EXPECT_EQ(FontSizes::bigger(30), 28);
    EXPECT_EQ(FontSizes::bigger(16), 17);
    EXPECT_EQ(FontSizes::smaller(11), 11);
    EXPECT_EQ(FontSizes::smaller(16), 15);
    // Each size goes to the first stop above it, and from the last stop back to 14: 15 gives 16,
    // 17.5 gives 18, 28 wraps to 14, and 10, below all stops, gives 14.
    const std::pair<double, double> cycle[] = {{28, 14}, {15, 16}, {17.5, 18}, {24, 28}, {10, 14}};
    for (auto [from, to] : cycle) {
        EXPECT_EQ(FontSizes::nextInCycle(from), to) << from;
    }
}

TEST(ViewModeAndLineWidth, rawValues) {
    // An unknown name gives no value here; choosing the default is left to Settings.
    EXPECT_FALSE(viewModeFromRaw("outline"));
    EXPECT_EQ(viewModeFromRaw("split"), ViewMode::split);
    EXPECT_EQ(points(LineWidth::wide), 880);
    EXPECT_EQ(displayName(LineWidth::narrow), "Narrow");
}

} // namespace
} // namespace scrivlet
