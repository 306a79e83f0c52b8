/*
 * Follows a picture's source text to a file path, an mdlocal address and a decoded picture. The
 * resolution tests write files into a temporary folder and set a workspace lookup, then check
 * which place wins: the document's folder, the workspace candidates or the image index. The
 * decoding tests first put a counting decoder into the shared cache, then call the real pixbuf
 * decoder on files generated here. The lookup, the cache and its decoder are process-wide, so
 * tests that change them must put them back for those that follow.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include "rendering/ImageCache.h"
#include "rendering/MarkdownRenderer.h"
#include "support/SpecialFiles.h"
#include "support/TempFolder.h"
#include "util/FileText.h"
#include "util/LocalAddress.h"
#include "util/Paths.h"

namespace scrivlet {
namespace {

using test::TempFolder;

// Resets the process-wide workspace values around each test.
class ImageResolution : public testing::Test {
protected:
    // Cleared beforehand too, as another test in the same process may have left a lookup behind.
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() { ImageCache::setLookup({}); }
    TempFolder folder;
};

TEST_F(ImageResolution, resolve_remoteAndEmptySources_giveNone) {
    // Blanks and angle brackets around a source are stripped first, so "<>" counts as empty.
    for (const char* source : {"", "  ", "<>", "https://x.org/a.png", "http://x/a.png", "data:image/png;base64,AA"}) {
        EXPECT_FALSE(ImageCache::resolve(source, folder.path())) << source;
    }
}

TEST_F(ImageResolution, resolve_absoluteFileAndTildeSources) {
    // Nothing here creates the file: an absolute path is returned without needing a document
    // folder or an existing file.
    EXPECT_EQ(ImageCache::resolve("/tmp/nope.png", std::nullopt), "/tmp/nope.png");
    EXPECT_EQ(ImageCache::resolve("file:///tmp/a%20b.png", std::nullopt), "/tmp/a b.png");
    EXPECT_EQ(ImageCache::resolve("~/pic.png", std::nullopt), util::homeFolder() + "/pic.png");
    // A tilde followed by a name means that user's home, so an unknown user gives no path.
    EXPECT_FALSE(ImageCache::resolve("~no-such-user-here/pic.png", std::nullopt));
}

TEST_F(ImageResolution, resolve_relativeSource_triesDocumentFolderThenWorkspaceCandidates) {
    const std::string doc = folder.makeFolder("book/chapters");
    folder.write("book/chapters/img/a.png");
    EXPECT_EQ(ImageCache::resolve(" <img/a.png> ", doc), folder / "book/chapters/img/a.png");

    // From here on there is a workspace root to fall back on, but still no image index.
    ImageCache::setLookup({folder / "book", {}});
    folder.write("book/resources/both.png");
    folder.write("book/chapters/both.png");
    // The file exists in both places, and the document's own folder goes before the workspace.
    EXPECT_EQ(ImageCache::resolve("both.png", doc), folder / "book/chapters/both.png");

    // Each workspace candidate in turn, earliest first.
    const char* const candidates[] = {"resources", "manuscript/resources", "", "images", "Images", "manuscript"};
    for (const char* sub : candidates) {
        // The empty entry stands for the workspace root itself and must not add a second slash: it
        // gives "book/c.png".
        const std::string relative = std::string("book/") + (*sub ? std::string(sub) + "/" : "") + "c.png";
        folder.write(relative);
    }
    // The document's folder has no c.png, so the search moves on to the workspace, where resources
    // wins over the other five.
    EXPECT_EQ(ImageCache::resolve("c.png", doc), folder / "book/resources/c.png");
    EXPECT_EQ(ImageCache::resolve("c.png", std::nullopt), folder / "book/resources/c.png");

    folder.write("book/images/x y.png");
    // The literal name "x%20y.png" does not exist, so the match comes from the percent-decoded
    // form.
    EXPECT_EQ(ImageCache::resolve("x%20y.png", doc), folder / "book/images/x y.png");
    EXPECT_EQ(ImageCache::resolve("../chapters/./img/a.png", doc), folder / "book/chapters/img/a.png");
}

TEST_F(ImageResolution, resolve_unknownPath_fallsBackToTheImageIndex) {
    // The key is in lower case. "pics/Cover.PNG" is found by its last part alone, whatever its
    // case, and the indexed path is returned although no such file is written here.
    ImageCache::setLookup({folder.path(), {{"cover.png", folder / "deep/down/cover.png"}}});
    EXPECT_EQ(ImageCache::resolve("pics/Cover.PNG", folder.path()), folder / "deep/down/cover.png");
    EXPECT_FALSE(ImageCache::resolve("HTTP://x.org/other.png", folder.path()));
}

TEST_F(ImageResolution, documentHTML_writesMdlocalAddressForResolvedImages) {
    folder.write("my pics/a b.png");
    const std::string html = MarkdownRenderer::documentHTML("![x](<my pics/a b.png>)", folder.path(), false);
    EXPECT_NE(html.find("src=\"mdlocal://file" + util::percentEncodePath(folder.path()) + "/my%20pics/a%20b.png\""),
              std::string::npos)
        << html;
    // A source that cannot be resolved stays in the page as the writer typed it.
    EXPECT_NE(MarkdownRenderer::documentHTML("![x](missing.png)", folder.path(), false).find("src=\"missing.png\""),
              std::string::npos);
}

TEST(LocalAddress, url_standardizesAndEncodesThePath) {
    EXPECT_EQ(LocalAddress::url("/books/novel/images/a b.png"), "mdlocal://file/books/novel/images/a%20b.png");
    EXPECT_EQ(LocalAddress::url("/books/novel/./img/../a.png"), "mdlocal://file/books/novel/a.png");
    // A bare '#' or '?' would end the path part of the address, and a bare '%' would be read as an
    // escape. The ü is encoded as its two UTF-8 bytes.
    EXPECT_EQ(LocalAddress::url("/b/100%#?ü.png"), "mdlocal://file/b/100%25%23%3F%C3%BC.png");
    // The base ends in exactly one slash. Without it, a relative address would replace the last
    // folder name instead of going inside it.
    EXPECT_EQ(LocalAddress::baseURL("/books/novel"), "mdlocal://file/books/novel/");
    EXPECT_EQ(LocalAddress::baseURL("/books/novel/"), "mdlocal://file/books/novel/");
}

// A picture without pixels. Its height is fixed at 1, so the width alone decides whether it counts
// as empty.
class FixedPicture final : public Picture {
public:
    explicit FixedPicture(int w) : w_(w) {}
    int width() const override { return w_; }
    int height() const override { return 1; }

private:
    int w_;
};

int decodeCalls = 0;
// Chooses the outcome by the end of the path and opens no file: a usable picture, one of zero
// width, or a failed decode.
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
    // Entries left by earlier tests would otherwise hide calls to the counting decoder.
    cache.removeAll();
    cache.setDecoder(countingDecoder);
    decodeCalls = 0;
    const auto first = cache.image("/x/good.png");
    ASSERT_TRUE(first);
    EXPECT_EQ(cache.image("/x/good.png"), first);
    EXPECT_FALSE(cache.image("/x/bad.png"));
    EXPECT_FALSE(cache.image("/x/bad.png"));
    EXPECT_FALSE(cache.image("/x/empty.png"));
    // Five lookups but three decodes, one per path: the second request for good.png and for
    // bad.png is answered from the cache. The zero-width picture is reported as a miss.
    EXPECT_EQ(decodeCalls, 3);
    cache.removeAll();
    EXPECT_TRUE(cache.image("/x/good.png"));
    EXPECT_EQ(decodeCalls, 4);
    // Restores the real decoder for the rest of the process, then drops the fake pictures cached
    // under these paths.
    cache.setDecoder(decodeWithPixbuf);
    cache.removeAll();
}

std::string savePNG(const std::string& path, int width, int height) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    // A new pixbuf's memory is not cleared, so it is filled before saving.
    gdk_pixbuf_fill(pixbuf, 0x808080ff);
    EXPECT_TRUE(gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr));
    g_object_unref(pixbuf);
    return path;
}

// The CRC-32 that ends each PNG chunk, worked out bit by bit without a table.
uint32_t crc32(std::string_view bytes) {
    uint32_t crc = 0xffffffffU;
    for (const char c : bytes) {
        // Without the cast, a byte such as 0x89 would be sign-extended where char is signed and
        // would disturb the upper 24 bits.
        crc ^= static_cast<uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit) {
            // The subtraction gives all ones when the lowest bit is set and zero otherwise, so the
            // constant is applied just in the first case, without a branch.
            crc = (crc >> 1) ^ (0xedb88320U & (0U - (crc & 1U)));
        }
    }
    return ~crc;
}

// PNG stores its numbers with the highest byte first: 9000 is 0x2328 and becomes 00 00 23 28.
std::string bigEndian(uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// A valid black-and-white PNG of `side` × `side` pixels, a few kilobytes on disk.
std::string blankPNG(int side) {
    // Adding 7 rounds up to whole bytes: a side of 100 gives 1 + 13 = 14 bytes a row, and 9000
    // gives 1 + 1125 = 1126.
    const size_t rowBytes = 1 + (static_cast<size_t>(side) + 7) / 8; // filter byte, 1 bit a pixel
    // Zeros serve for both parts of a row: filter type 0 means unfiltered, and pixel value 0 is
    // black.
    const std::string raw(rowBytes * static_cast<size_t>(side), '\0');
    GConverter* zlib = G_CONVERTER(g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_ZLIB, 9));
    // The output must fit in one call. Zeros shrink far below a hundredth of their size, and the
    // extra 1024 bytes cover small pictures: 1400 raw bytes get a buffer of 1038.
    std::string compressed(raw.size() / 100 + 1024, '\0');
    gsize read = 0;
    gsize written = 0;
    EXPECT_EQ(g_converter_convert(zlib, raw.data(), raw.size(), compressed.data(), compressed.size(),
                                  G_CONVERTER_INPUT_AT_END, &read, &written, nullptr),
              G_CONVERTER_FINISHED);
    g_object_unref(zlib);
    compressed.resize(written);
    // The length counts the data alone, while the checksum covers the type and the data.
    auto chunk = [](std::string type, const std::string& data) {
        return bigEndian(static_cast<uint32_t>(data.size())) + type + data + bigEndian(crc32(type + data));
    };
    // The explicit length is needed because the text contains zero bytes. They follow the two
    // sides as bit depth 1, greyscale, and default compression, filter and interlace.
    const std::string header = bigEndian(side) + bigEndian(side) + std::string("\x01\0\0\0\0", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", compressed) + chunk("IEND", "");
}

TEST(ImageCacheDecoding, decodeWithPixbuf_readsTheSizeOfARealPicture) {
    TempFolder folder;
    const auto picture = decodeWithPixbuf(savePNG(folder / "p.png", 2, 3));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 2);
    EXPECT_EQ(picture->height(), 3);
    EXPECT_FALSE(decodeWithPixbuf(folder.write("not.png", "text")));
}

TEST(ImageCacheDecoding, decodeWithPixbuf_refusesFilesThatAreNotPlainPictures) {
    TempFolder folder;
    const std::string fifo = test::makeFifo(folder, "pipe.png");
    // Opening a pipe that has no writer normally blocks, so the call runs under a guard that
    // notices if it hangs.
    EXPECT_TRUE(test::returnsWithoutBlocking(fifo, [&] { EXPECT_FALSE(decodeWithPixbuf(fifo)); }));
    EXPECT_FALSE(decodeWithPixbuf("/dev/zero"));
    EXPECT_FALSE(decodeWithPixbuf(folder.makeFolder("folder.png")));

    // A real picture padded past the size limit: the decoder would stop at its end, but the file
    // is not read at all.
    const std::string padded = savePNG(folder / "padded.png", 2, 2);
    // Shows that the picture itself decodes, so the refusal below can be put down to its size.
    ASSERT_TRUE(decodeWithPixbuf(padded));
    test::makeSparseFile(folder, "padded.png", util::maxMediaFileBytes + 1, test::readFile(padded));
    EXPECT_FALSE(decodeWithPixbuf(padded));
}

TEST(ImageCacheDecoding, decodeWithPixbuf_keepsHugePicturesOutOfMemory) {
    TempFolder folder;
    EXPECT_TRUE(decodeWithPixbuf(folder.write("small.png", blankPNG(100))));
    // 9000 × 9000 is 81,000,000 pixels although the file is small, so a limit on file size would
    // not catch it.
    EXPECT_FALSE(decodeWithPixbuf(folder.write("huge.png", blankPNG(9000)))) << "81 megapixels";

    const auto drawing = decodeWithPixbuf(
        folder.write("huge.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='24000' height='12000'/>"));
    ASSERT_TRUE(drawing) << "a drawing is drawn smaller";
    // The limit is 67,108,864 pixels and the drawing asks for 288,000,000, so it must shrink to
    // about 11585 × 5792 or less. The cast keeps the product from overflowing an int.
    EXPECT_LE(static_cast<double>(drawing->width()) * drawing->height(), 1 << 26);
    // The shape must survive the scaling; the tolerance allows for sides rounded to whole pixels.
    EXPECT_NEAR(static_cast<double>(drawing->width()) / drawing->height(), 2.0, 0.01);
}

} // namespace
} // namespace scrivlet
