#include <gtest/gtest.h>

#include <unistd.h>

#include "support/SpecialFiles.h"
#include "support/TempFolder.h"
#include "util/FileText.h"
#include "util/PageMedia.h"

namespace scrivlet {
namespace {

using namespace std::string_literals;
using test::TempFolder;
using Kind = PageMedia::Kind;

// The first bytes of real files of each kind.
const std::string png = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\x08\x06\0\0\0"s;
const std::string jpeg = "\xFF\xD8\xFF\xE0\0\x10JFIF\0"s;
const std::string gif = "GIF89a\1\0\1\0\x80\0\0"s;
const std::string webp = "RIFF\x1a\0\0\0WEBPVP8L"s;
const std::string bmp = "BM\x3a\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\1\0\0\0"s;
const std::string tiffIntel = "II*\0\x08\0\0\0"s;
const std::string tiffMotorola = "MM\0*\0\0\0\x08"s;
const std::string svg = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- drawn by hand -->\n"
                        "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" [ <!ENTITY a \"b>\"> ]>\n"
                        "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
const std::string ttf = "\0\1\0\0\0\x0f\0\x80\0\3\0\x70"s;
const std::string otf = "OTTO\0\x0a\0\x80\0\3\0\x20"s;
const std::string woff = "wOFF\0\1\0\0"s;
const std::string woff2 = "wOF2\0\1\0\0"s;
const std::string mp3 = "ID3\3\0\0\0\0\0\0"s;
const std::string mp4 = "\0\0\0\x18"
                        "ftypmp42"s;
const std::string key = "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n";

TEST(FileSignature, sniff_tellsPicturesFontsAndMediaByTheirBytes) {
    const struct {
        std::string bytes;
        std::optional<Kind> kind;
        std::string_view mimeType;
    } cases[] = {
        {png, Kind::picture, "image/png"},
        {jpeg, Kind::picture, "image/jpeg"},
        {gif, Kind::picture, "image/gif"},
        {webp, Kind::picture, "image/webp"},
        {bmp, Kind::picture, "image/bmp"},
        {tiffIntel, Kind::picture, "image/tiff"},
        {tiffMotorola, Kind::picture, "image/tiff"},
        {svg, Kind::picture, "image/svg+xml"},
        {"<svg:svg xmlns:svg=\"http://www.w3.org/2000/svg\">", Kind::picture, "image/svg+xml"},
        {ttf, Kind::font, "font/ttf"},
        {otf, Kind::font, "font/otf"},
        {woff, Kind::font, "font/woff"},
        {woff2, Kind::font, "font/woff2"},
        {mp3, Kind::media, ""},
        {"\xFF\xFB\x90\x64"s, Kind::media, ""},
        {"OggS\0\2"s, Kind::media, ""},
        {"RIFF\x24\0\0\0WAVEfmt "s, Kind::media, ""},
        {mp4, Kind::media, ""},
        {"\x1A\x45\xDF\xA3\x01"s, Kind::media, ""},
        // Near misses: a signature's start, or the right words in the wrong place.
        {"", std::nullopt, ""},
        {key, std::nullopt, ""},
        {"root:x:0:0:root:/root:/bin/bash\n", std::nullopt, ""},
        {"\x89PNG", std::nullopt, ""},
        {"BM" + std::string(20, 'x'), std::nullopt, ""},
        {"\0\1\0\0\0\0\0\0\0\0\0\0"s, std::nullopt, ""},
        {"OTTO", std::nullopt, ""},
        {"GIF90a", std::nullopt, ""},
        {"RIFF\x1a\0\0\0AVI "s, std::nullopt, ""},
        {"Notes about <svg> drawing", std::nullopt, ""},
        {"<?xml version=\"1.0\"?><html><svg/></html>", std::nullopt, ""},
        {"<svgfoo/>", std::nullopt, ""},
        {"<!-- never closed <svg/>", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const auto sniffed = FileSignature::sniff(c.bytes);
        ASSERT_EQ(sniffed.has_value(), c.kind.has_value()) << c.bytes;
        if (sniffed) {
            EXPECT_EQ(sniffed->kind, *c.kind) << c.bytes;
            EXPECT_EQ(sniffed->mimeType, c.mimeType) << c.bytes;
        }
    }
}

// A manuscript folder "book" beside files of the writer that are none of its business.
class PageMediaRead : public testing::Test {
protected:
    PageMediaRead() {
        folder.write("book/pics/real.png", png);
        folder.write("outside/real.png", png);
        folder.write("outside/id_ed25519", key);
        folder.makeFolder("book/folder.png");
    }
    void link(const std::string& target, const std::string& name) const {
        ASSERT_EQ(::symlink(target.c_str(), (folder / name).c_str()), 0) << name;
    }
    std::optional<PageMedia::File> read(const std::string& relative, std::initializer_list<Kind> kinds = {
                                                                         Kind::picture, Kind::font, Kind::media}) const {
        return PageMedia::read(folder / relative, {folder / "book"}, kinds);
    }
    TempFolder folder;
};

TEST_F(PageMediaRead, read_givesFilesInsideTheFolderWhoseBytesAreOfTheirNamesKind) {
    const struct {
        const char* name;
        std::string bytes;
        const char* mimeType;
    } cases[] = {
        {"book/a b.png", png, "image/png"},
        {"book/photo.JPG", jpeg, "image/jpeg"},
        {"book/anim.gif", gif, "image/gif"},
        {"book/w.webp", webp, "image/webp"},
        {"book/b.bmp", bmp, "image/bmp"},
        {"book/t.tiff", tiffIntel, "image/tiff"},
        {"book/t.tif", tiffMotorola, "image/tiff"},
        {"book/d.svg", svg, "image/svg+xml"},
        {"book/f.ttf", ttf, "font/ttf"},
        {"book/f.otf", otf, "font/otf"},
        {"book/f.woff", woff, "font/woff"},
        {"book/f.woff2", woff2, "font/woff2"},
        {"book/s.mp3", mp3, "audio/mpeg"},
        {"book/v.mp4", mp4, "video/mp4"},
        // A picture under another picture's name is still a picture, of the type its bytes say.
        {"book/really-a-jpeg.png", jpeg, "image/jpeg"},
    };
    for (const auto& c : cases) {
        folder.write(c.name, c.bytes);
        const auto file = read(c.name);
        ASSERT_TRUE(file) << c.name;
        EXPECT_EQ(file->bytes, c.bytes) << c.name;
        EXPECT_EQ(file->mimeType, c.mimeType) << c.name;
    }
}

TEST_F(PageMediaRead, read_refusesFilesWhoseBytesAreNotWhatTheirNamesSay) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"book/id_ed25519.png", key},
        {"book/passwords.ttf", "user: secret\n"},
        {"book/font.ttf", png},
        {"book/picture.png", ttf},
        {"book/song.mp3", png},
        {"book/empty.png", ""},
        {"book/key", png},
        {"book/notes.txt", png},
        {"book/letter.pdf", "%PDF-1.4"},
        {"book/page.html", "<svg/>"},
    };
    for (const auto& c : cases) {
        folder.write(c.name, c.bytes);
        EXPECT_FALSE(read(c.name)) << c.name;
    }
    folder.write("book/font-only.png", png);
    EXPECT_FALSE(read("book/font-only.png", {Kind::font})) << "a kind the caller did not ask for";
}

TEST_F(PageMediaRead, read_followsNoLinkOutOfTheFolder) {
    link("/etc/passwd", "book/passwd.png");
    link(folder / "outside/id_ed25519", "book/key.png");
    link(folder / "outside/real.png", "book/real-picture-outside.png");
    link(folder / "outside", "book/elsewhere");
    link("../outside/real.png", "book/relative.png");
    link(folder / "book/pics/real.png", "book/inside.png");
    link("pics", "book/gallery");
    link("/dev/zero", "book/zero.png");
    const struct {
        const char* name;
        bool served;
    } cases[] = {
        {"book/passwd.png", false},
        {"book/key.png", false},
        {"book/real-picture-outside.png", false},
        {"book/elsewhere/real.png", false},
        {"book/relative.png", false},
        {"book/../outside/real.png", false},
        {"outside/real.png", false},
        {"book/zero.png", false},
        {"book/folder.png", false},
        {"book/missing.png", false},
        // Links that stay inside the folder are followed.
        {"book/inside.png", true},
        {"book/gallery/real.png", true},
        {"book/pics/../pics/real.png", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read(c.name).has_value(), c.served) << c.name;
    }
    // The folder itself may be reached through a link.
    link(folder / "book", "shelf");
    EXPECT_TRUE(PageMedia::read(folder / "book/pics/real.png", {folder / "shelf"}, {Kind::picture}));
    EXPECT_TRUE(PageMedia::read(folder / "shelf/inside.png", {folder / "book"}, {Kind::picture}));
    EXPECT_FALSE(PageMedia::read(folder / "book/pics/real.png", {}, {Kind::picture})) << "no folder, no file";
    EXPECT_FALSE(PageMedia::read(folder / "book/pics/real.png", {folder / "bo"}, {Kind::picture}))
        << "a folder whose name starts the same";
}

TEST_F(PageMediaRead, read_refusesPipesAndHugeFilesWithoutBlocking) {
    test::makeSparseFile(folder, "book/huge.mp4", util::maxMediaFileBytes + 1, mp4);
    EXPECT_FALSE(read("book/huge.mp4"));
    const std::string fifo = test::makeFifo(folder, "book/pipe.png");
    EXPECT_TRUE(test::returnsWithoutBlocking(fifo, [&] { EXPECT_FALSE(read("book/pipe.png")); }));
}

} // namespace
} // namespace scrivlet
