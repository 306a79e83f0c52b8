#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "preview/LocalFileSchemeHandler.h"
#include "util/LocalAddress.h"
#include "support/SpecialFiles.h"
#include "support/TempFolder.h"
#include "util/FileText.h"
#include "util/Paths.h"

namespace scrivlet {
namespace {

using test::TempFolder;

class Serving : public testing::Test {
protected:
    std::optional<LocalFileSchemeHandler::Response> serve(const std::string& relative) const {
        return LocalFileSchemeHandler::serve(LocalAddress::url(folder / relative));
    }
    TempFolder folder;
};

TEST_F(Serving, serve_givesMediaFilesWithTheirType) {
    const struct {
        const char* name;
        const char* bytes;
        const char* mimeType;
    } cases[] = {
        {"my pics/a b.png", "PNG", "image/png"}, {"p.JPG", "J", "image/jpeg"},
        {"d.svg", "<svg/>", "image/svg+xml"},    {"w.webp", "W", "image/webp"},
        {"g.gif", "G", "image/gif"},             {"s.mp3", "M", "audio/mpeg"},
        {"v.mp4", "V", "video/mp4"},             {"f.ttf", "T", "font/ttf"},
        {"f.woff", "W", "font/woff"},            {"f.woff2", "W", "font/woff2"},
        // ".otf" is also an OpenDocument template's name: the bytes tell the font.
        {"f.otf", "OTTO\x00\x0a\x00\x80", "font/otf"},
    };
    for (const auto& c : cases) {
        folder.write(c.name, c.bytes);
        const auto response = serve(c.name);
        ASSERT_TRUE(response) << c.name;
        EXPECT_EQ(response->bytes, c.bytes) << c.name;
        EXPECT_EQ(response->mimeType, c.mimeType) << c.name;
    }
    EXPECT_TRUE(LocalFileSchemeHandler::serve("mdlocal://elsewhere" + util::percentEncodePath(folder / "f.ttf")))
        << "any host";
}

TEST_F(Serving, serve_givesThePackagedFonts) {
    int fonts = 0;
    for (const auto& entry : std::filesystem::directory_iterator(SCRIVLET_RESOURCES "/fonts")) {
        if (entry.path().extension() == ".ttf") {
            ++fonts;
            const auto response = LocalFileSchemeHandler::serve(LocalAddress::url(entry.path().string()));
            ASSERT_TRUE(response) << entry.path();
            EXPECT_FALSE(response->bytes.empty());
        }
    }
    EXPECT_GT(fonts, 0);
}

TEST_F(Serving, serve_refusesFilesAPageHasNoUseFor) {
    const struct {
        const char* name;
        const char* bytes;
    } cases[] = {
        {".ssh/id_ed25519", "-----BEGIN OPENSSH PRIVATE KEY-----"},
        {"key", "\x89PNG\r\n\x1a\n"}, // picture bytes do not make up for an unknown name
        {"notes.txt", "private"},
        {"page.html", "<p>"},
        {"chapter.md", "# One"},
        {"letter.pdf", "%PDF-1.4"},
        {"template.otf", "<?xml version='1.0'?>"},
    };
    for (const auto& c : cases) {
        folder.write(c.name, c.bytes);
        EXPECT_FALSE(serve(c.name)) << c.name;
    }
    EXPECT_FALSE(LocalFileSchemeHandler::serve("file://" + (folder / "f.ttf")));
}

TEST_F(Serving, serve_refusesWhatIsNotARegularFileWithinTheLimit) {
    folder.write("pic.png", "PNG");
    EXPECT_FALSE(serve("missing.png"));
    folder.makeFolder("folder.png");
    EXPECT_FALSE(serve("folder.png"));
    ASSERT_EQ(::symlink("/dev/zero", (folder / "zero.png").c_str()), 0);
    EXPECT_FALSE(serve("zero.png"));
    test::makeSparseFile(folder, "huge.mp4", util::maxMediaFileBytes + 1);
    EXPECT_FALSE(serve("huge.mp4"));
    const std::string fifo = test::makeFifo(folder, "pipe.mp3");
    EXPECT_TRUE(test::returnsWithoutBlocking(fifo, [&] { EXPECT_FALSE(serve("pipe.mp3")); }));
}

TEST(LocalFileSchemeHandler, isServableType_mediaAndFontTypesOnly) {
    for (const char* type : {"image/png", "audio/ogg", "video/webm", "font/woff2", "application/font-woff",
                             "application/x-font-ttf", "application/vnd.ms-opentype", "application/font-sfnt"}) {
        EXPECT_TRUE(LocalFileSchemeHandler::isServableType(type)) << type;
    }
    for (const char* type : {"", "image/", "text/html", "text/plain", "application/octet-stream", "application/pdf",
                             "imagery/png", "application/x-font-ttf2"}) {
        EXPECT_FALSE(LocalFileSchemeHandler::isServableType(type)) << type;
    }
}

} // namespace
} // namespace scrivlet
