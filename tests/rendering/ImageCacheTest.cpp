#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "preview/LocalFileSchemeHandler.h"
#include "rendering/ImageCache.h"
#include "rendering/MarkdownRenderer.h"
#include "support/TempFolder.h"
#include "util/Paths.h"

namespace scrivlet {
namespace {

using test::TempFolder;

// Resets the process-wide workspace values around each test.
class ImageResolution : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        ImageCache::workspaceRoot.reset();
        ImageCache::imageIndex.clear();
    }
    TempFolder folder;
};

TEST_F(ImageResolution, resolve_remoteAndEmptySources_giveNone) {
    for (const char* source : {"", "  ", "<>", "https://x.org/a.png", "http://x/a.png", "data:image/png;base64,AA"}) {
        EXPECT_FALSE(ImageCache::resolve(source, folder.path())) << source;
    }
}

TEST_F(ImageResolution, resolve_absoluteFileAndTildeSources) {
    EXPECT_EQ(ImageCache::resolve("/tmp/nope.png", std::nullopt), "/tmp/nope.png");
    EXPECT_EQ(ImageCache::resolve("file:///tmp/a%20b.png", std::nullopt), "/tmp/a b.png");
    EXPECT_EQ(ImageCache::resolve("~/pic.png", std::nullopt), util::homeFolder() + "/pic.png");
    EXPECT_FALSE(ImageCache::resolve("~no-such-user-here/pic.png", std::nullopt));
}

TEST_F(ImageResolution, resolve_relativeSource_triesDocumentFolderThenWorkspaceCandidates) {
    const std::string doc = folder.makeFolder("book/chapters");
    folder.write("book/chapters/img/a.png");
    EXPECT_EQ(ImageCache::resolve(" <img/a.png> ", doc), folder / "book/chapters/img/a.png");

    ImageCache::workspaceRoot = folder / "book";
    folder.write("book/resources/both.png");
    folder.write("book/chapters/both.png");
    EXPECT_EQ(ImageCache::resolve("both.png", doc), folder / "book/chapters/both.png");

    // Each workspace candidate in turn, earliest first.
    const char* const candidates[] = {"resources", "manuscript/resources", "", "images", "Images", "manuscript"};
    for (const char* sub : candidates) {
        const std::string relative = std::string("book/") + (*sub ? std::string(sub) + "/" : "") + "c.png";
        folder.write(relative);
    }
    EXPECT_EQ(ImageCache::resolve("c.png", doc), folder / "book/resources/c.png");
    EXPECT_EQ(ImageCache::resolve("c.png", std::nullopt), folder / "book/resources/c.png");

    folder.write("book/images/x y.png");
    EXPECT_EQ(ImageCache::resolve("x%20y.png", doc), folder / "book/images/x y.png");
    EXPECT_EQ(ImageCache::resolve("../chapters/./img/a.png", doc), folder / "book/chapters/img/a.png");
}

TEST_F(ImageResolution, resolve_unknownPath_fallsBackToTheImageIndex) {
    ImageCache::workspaceRoot = folder.path();
    ImageCache::imageIndex = {{"cover.png", folder / "deep/down/cover.png"}};
    EXPECT_EQ(ImageCache::resolve("pics/Cover.PNG", folder.path()), folder / "deep/down/cover.png");
    EXPECT_FALSE(ImageCache::resolve("HTTP://x.org/other.png", folder.path()));
}

TEST_F(ImageResolution, documentHTML_writesMdlocalAddressForResolvedImages) {
    folder.write("my pics/a b.png");
    const std::string html = MarkdownRenderer::documentHTML("![x](<my pics/a b.png>)", folder.path(), false);
    EXPECT_NE(html.find("src=\"mdlocal://file" + util::percentEncodePath(folder.path()) + "/my%20pics/a%20b.png\""),
              std::string::npos)
        << html;
    EXPECT_NE(MarkdownRenderer::documentHTML("![x](missing.png)", folder.path(), false).find("src=\"missing.png\""),
              std::string::npos);
}

TEST(LocalFileSchemeHandler, url_standardizesAndEncodesThePath) {
    EXPECT_EQ(LocalFileSchemeHandler::url("/books/novel/images/a b.png"), "mdlocal://file/books/novel/images/a%20b.png");
    EXPECT_EQ(LocalFileSchemeHandler::url("/books/novel/./img/../a.png"), "mdlocal://file/books/novel/a.png");
    EXPECT_EQ(LocalFileSchemeHandler::url("/b/100%#?ü.png"), "mdlocal://file/b/100%25%23%3F%C3%BC.png");
    EXPECT_EQ(LocalFileSchemeHandler::baseURL("/books/novel"), "mdlocal://file/books/novel/");
    EXPECT_EQ(LocalFileSchemeHandler::baseURL("/books/novel/"), "mdlocal://file/books/novel/");
}

class FixedPicture final : public Picture {
public:
    explicit FixedPicture(int w) : w_(w) {}
    int width() const override { return w_; }
    int height() const override { return 1; }

private:
    int w_;
};

int decodeCalls = 0;
std::shared_ptr<Picture> countingDecoder(const std::string& path) {
    ++decodeCalls;
    if (path.ends_with("good.png")) {
        return std::make_shared<FixedPicture>(10);
    }
    if (path.ends_with("empty.png")) {
        return std::make_shared<FixedPicture>(0);
    }
    return nullptr;
}

TEST(ImageCacheDecoding, image_cachesPicturesAndMissesUntilRemoveAll) {
    ImageCache& cache = ImageCache::shared();
    cache.removeAll();
    cache.setDecoder(countingDecoder);
    decodeCalls = 0;
    const auto first = cache.image("/x/good.png");
    ASSERT_TRUE(first);
    EXPECT_EQ(cache.image("/x/good.png"), first);
    EXPECT_FALSE(cache.image("/x/bad.png"));
    EXPECT_FALSE(cache.image("/x/bad.png"));
    EXPECT_FALSE(cache.image("/x/empty.png"));
    EXPECT_EQ(decodeCalls, 3);
    cache.removeAll();
    EXPECT_TRUE(cache.image("/x/good.png"));
    EXPECT_EQ(decodeCalls, 4);
    cache.setDecoder(decodeWithPixbuf);
    cache.removeAll();
}

TEST(ImageCacheDecoding, decodeWithPixbuf_readsTheSizeOfARealPicture) {
    TempFolder folder;
    const std::string path = folder / "p.png";
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 2, 3);
    gdk_pixbuf_fill(pixbuf, 0x808080ff);
    ASSERT_TRUE(gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr));
    g_object_unref(pixbuf);
    const auto picture = decodeWithPixbuf(path);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 2);
    EXPECT_EQ(picture->height(), 3);
    EXPECT_FALSE(decodeWithPixbuf(folder.write("not.png", "text")));
}

} // namespace
} // namespace scrivlet
