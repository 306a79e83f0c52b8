/*
 * Checks how a Markdown picture line becomes a picture in the editor: the size it is shown at, the
 * width attribute above it, and the styling that makes room for it. The two styler tests put files
 * into a temporary folder, point a configured MarkdownStyler at it and read the resulting
 * LineStyle back from a MemoryStyledText. ImageCache::shared() is state they have in common, so
 * both empty it before styling and again at the end.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "editor/InlinePicture.h"
#include "editor/MarkdownStyler.h"
#include "rendering/ImageCache.h"
#include "support/MemoryStyledText.h"
#include "support/SpecialFiles.h"
#include "support/TempFolder.h"
#include "util/FileText.h"

namespace scrivlet {
namespace {

using InlinePicture::Size;

// A fraction of 0 means that no share of the column was asked for. In the first case the column
// gives 640x480, which is over the height limit, so the width becomes 460 * 4000 / 3000 = 613.3,
// shown as 613.
TEST(InlinePicture, displaySize_fitsTheColumnAndAHeightLimit) {
    const struct {
        Size natural;
        double column;
        double fraction;
        Size shown;
    } cases[] = {
        {{4000, 3000}, 640, 0, {613, 460}}, // to the column, then to 460 points high
        {{200, 100}, 640, 0, {200, 100}},   // small pictures are not enlarged
        {{200, 100}, 640, 0.5, {320, 160}}, // unless a share of the column asks for it
        {{200, 100}, 640, 1.5, {640, 320}}, // a share is at most the whole column
        {{1000, 100}, 640, 0, {640, 64}},   {{0, 100}, 640, 0, {0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InlinePicture::displaySize(c.natural, c.column, c.fraction), c.shown)
            << c.natural.width << "x" << c.natural.height << " " << c.fraction;
    }
}

// A result of 0 stands for "no usable width", which displaySize takes as no request. One blank
// line may separate the attribute from its picture, but two blank lines or a line of text detach
// it.
TEST(InlinePicture, attributeWidth_readsTheAttributeLineAboveThePicture) {
    const struct {
        const char* text; // the picture on its last line
        double fraction;
    } cases[] = {
        {"{width: 60%}\n![a](b.png)", 0.6},   {"{width: 60%}\n\n![a](b.png)", 0.6},
        {"{width: 60%}\n\n\n![a](b.png)", 0}, {"{width: 60%}\ntext\n![a](b.png)", 0},
        {"{width: 150}\n![a](b.png)", 1.0},   {"{width: \"25%\"}\n![a](b.png)", 0.25},
        {"{width: 50px}\n![a](b.png)", 0},    {"{width: 0}\n![a](b.png)", 0},
        {"{float: left}\n![a](b.png)", 0},    {"![a](b.png)", 0},
    };
    for (const auto& c : cases) {
        test::MemoryStyledText text(c.text);
        EXPECT_DOUBLE_EQ(InlinePicture::attributeWidth(text, text.lineCount() - 1), c.fraction) << c.text;
    }
}

TEST(InlinePicture, styler_reservesRoomAndHidesTheSourceAwayFromTheCaret) {
    test::TempFolder folder;
    folder.makeFolder("images");
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 400, 300);
    gdk_pixbuf_fill(pixbuf, 0x336699ff);
    ASSERT_TRUE(gdk_pixbuf_save(pixbuf, (folder / "images/map.png").c_str(), "png", nullptr, nullptr));
    // A result left in the shared cache by another test could otherwise decide what the styler
    // finds here.
    ImageCache::shared().removeAll();

    MarkdownStyler styler;
    EditorConfig config;
    config.inlineImages = true;
    config.hideSyntax = true;
    styler.setConfig(config);
    styler.setBaseDirectory(folder.path());
    // Half the picture's natural width, so 400x300 is shown as 200x150; that is the pictureHeight
    // expected below.
    styler.setContentWidth(200);
    test::MemoryStyledText text("Intro\n![Map](images/map.png)\nSee ![Map](images/map.png) here.\n![Gone](missing.png)\n");
    // The caret at 0 is on "Intro", so the picture lines are all inactive and may hide their
    // source.
    styler.style(text, 0, text.lineCount(), {0, 0});

    const LineStyle& picture = text.styleOf(1);
    EXPECT_EQ(picture.paragraph.role, ParagraphRole::picture);
    EXPECT_EQ(picture.paragraph.pictureHeight, 150);
    EXPECT_EQ(picture.decoration.picturePath, folder / "images/map.png");
    for (const StyleRun& run : picture.runs) {
        EXPECT_TRUE(run.style.hidden);
    }
    EXPECT_TRUE(text.styleOf(2).decoration.picturePath.empty()) << "a picture inside a sentence";
    EXPECT_TRUE(text.styleOf(3).decoration.picturePath.empty()) << "a missing file";

    // Sources in angle brackets, as the slash menu writes names with spaces or parentheses, and
    // escaped brackets in the alternative text.
    ASSERT_TRUE(gdk_pixbuf_save(pixbuf, (folder / "images/old map (1).png").c_str(), "png", nullptr, nullptr));
    ASSERT_TRUE(gdk_pixbuf_save(pixbuf, (folder / "images/a&b <c>.png").c_str(), "png", nullptr, nullptr));
    // The target is unescaped before the file is looked up: "%26" stands for "&", and "\<" and
    // "\>" for the plain brackets.
    test::MemoryStyledText spaced("![Old \\[map\\]](<images/old map (1).png>)\n![x](<images/a%26b \\<c\\>.png>)\n");
    styler.style(spaced, 0, spaced.lineCount(), {0, 0});
    EXPECT_EQ(spaced.styleOf(0).decoration.picturePath, folder / "images/old map (1).png");
    EXPECT_EQ(spaced.styleOf(1).decoration.picturePath, folder / "images/a&b <c>.png");

    // On the caret's line the source shows along with the picture.
    styler.style(text, 1, 2, {text.lineStart(1), 0});
    EXPECT_EQ(text.styleOf(1).paragraph.role, ParagraphRole::picture);
    EXPECT_FALSE(text.styleOf(1).runs.front().style.hidden);
    g_object_unref(pixbuf);
    ImageCache::shared().removeAll();
}

TEST(InlinePicture, styler_neverReadsPicturesThatCouldBlockOrFlood) {
    test::TempFolder folder;
    // Opening a FIFO for reading normally waits until some process opens it for writing, so a
    // plain read of this file would hang the editor.
    test::makeFifo(folder, "pipe.png");
    ::symlink("/dev/zero", (folder / "zero.png").c_str());
    // One byte over the limit is the smallest size that must be refused; being sparse, the file
    // takes up hardly any disk space.
    test::makeSparseFile(folder, "huge.png", util::maxMediaFileBytes + 1, "");
    ImageCache::shared().removeAll();

    MarkdownStyler styler;
    EditorConfig config;
    config.inlineImages = true;
    styler.setConfig(config);
    styler.setBaseDirectory(folder.path());
    styler.setContentWidth(200);
    test::MemoryStyledText text("![a](pipe.png)\n![b](zero.png)\n![c](huge.png)\n");
    EXPECT_TRUE(test::returnsWithoutBlocking(folder / "pipe.png", [&] {
        styler.style(text, 0, text.lineCount(), {0, 0});
    }));
    // Refused files leave their lines as ordinary text, without the picture role that would
    // reserve room.
    for (int64_t line = 0; line < 3; ++line) {
        EXPECT_NE(text.styleOf(line).paragraph.role, ParagraphRole::picture) << line;
    }
    ImageCache::shared().removeAll();
}

} // namespace
} // namespace scrivlet
