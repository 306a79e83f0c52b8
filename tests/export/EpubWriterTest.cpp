/*
 * Exports books to EPUB and checks the result from outside: EPUBCheck judges the whole file, unzip
 * takes single entries out, and an XML parser reads the markup. A book folder goes through
 * loadBook to EpubWriter::write, which returns an error or a list of warnings for what it left
 * out. Further tests cover the parts that the export rests on: which fonts may be embedded, the
 * book's identifier, and the cleaning of manuscript HTML in XhtmlChapter. The tools are called by
 * fixed paths, so these tests need them installed there.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <libxml/parser.h>

#include "export/BookFonts.h"
#include "export/EpubWriter.h"
#include "export/XhtmlChapter.h"
#include "support/TempFolder.h"
#include "support/WellFormedXml.h"

namespace scrivlet {
namespace {

using test::isWellFormedXml;
using test::TempFolder;

const std::string testBook = std::string(SCRIVLET_TESTS_DIR) + "/data/book";

TEST(EpubWriter, theTestBook_passesEpubCheckWithoutErrorsOrWarnings) {
    const auto book = loadBook(testBook);
    ASSERT_TRUE(book);
    TempFolder out;
    EpubWriter::Metadata metadata = EpubWriter::defaultMetadata(*book);
    EXPECT_EQ(metadata.title, "Preface") << "the first chapter's first heading";
    metadata.author = "Test Writer";
    std::vector<std::string> progress;
    EpubWriter::Options options;
    options.progress = [&](size_t chapter, size_t chapters, const std::string& entry) {
        progress.push_back(std::to_string(chapter) + "/" + std::to_string(chapters) + " " + entry);
    };
    const std::string epub = out / "the book.epub";
    const EpubWriter::Result result = EpubWriter::write(*book, metadata, epub, options);
    // Checked before the rest because a failed export would make the later checks meaningless. A
    // missing chapter or a refused picture is a warning, not an error, and the book is still
    // written.
    ASSERT_EQ(result.error, std::nullopt);
    EXPECT_EQ(result.warnings,
              (std::vector<std::string>{"missing chapter.md: no such file; left out",
                                        "appendix.md: the picture /etc/hostname is outside the book's folder; left out"}));
    EXPECT_EQ(progress.front(), "1/5 preface.md");
    EXPECT_EQ(progress.back(), "5/5 appendix.md");

    const auto check = test::runProgram("/usr/bin/java", {"-jar", "/usr/share/java/epubcheck.jar", epub});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    // The summary line is read as well as the exit status, since it also counts the warnings.
    EXPECT_NE(check.out.find("Messages: 0 fatals / 0 errors / 0 warnings"), std::string::npos) << check.out << check.err;
}

TEST(EpubWriter, chosenFontSvgAndWebp_fontsAndSafeSvgCarriedWebpLeftOut_andEpubCheckStaysClean) {
    TempFolder folder;
    folder.write("pictures/map.png", test::readFile(testBook + "/manuscript/images/map.png"));
    // Mixes things that must go (scripts, handlers, a remote import, foreign HTML, a script link,
    // a remote picture, an animation that sets an address) with a plain rectangle and a local
    // reference that must stay.
    folder.write("pictures/coast.svg",
                 "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                 "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"10\" height=\"10\" onload=\"alert(1)\">"
                 "<script>alert(2)</script><style>@import url(http://x/y.css); rect { fill: red; }</style>"
                 "<foreignObject><p xmlns=\"http://www.w3.org/1999/xhtml\">html</p></foreignObject>"
                 "<a xlink:href=\"javascript:alert(3)\"><rect id=\"r\" width=\"5\" height=\"5\" onclick=\"x()\"/></a>"
                 "<use href=\"#r\"/><image href=\"http://tracker/pixel.png\" width=\"1\" height=\"1\"/>"
                 "<set attributeName=\"href\" to=\"javascript:alert(4)\"/></svg>\n");
    // The length is given because the header holds NUL bytes, at the first of which a string built
    // from the bare literal would end.
    folder.write("pictures/sea.webp", std::string("RIFF\x24\0\0\0WEBPVP8 \x18\0\0\0", 20) + std::string(24, '\0'));
    folder.write("Book.txt", "one.md\n");
    folder.write("one.md", "# One\n\n![map](pictures/map.png) ![coast](pictures/coast.svg) ![sea](pictures/sea.webp)\n");
    const auto book = loadBook(folder.path());
    ASSERT_TRUE(book);
    TempFolder out;
    const std::string epub = out / "fonts and pictures.epub";
    EpubWriter::Options options;
    options.family = FontFamily::duo;
    const auto result = EpubWriter::write(*book, {"T", "W", "en"}, epub, options);
    ASSERT_EQ(result.error, std::nullopt);
    EXPECT_EQ(result.warnings, std::vector<std::string>{"one.md: " + folder.path() +
                                                        "/pictures/sea.webp is a WebP picture, which not every "
                                                        "e-book reader shows; left out"});

    // With -Z1 unzip prints the names of the entries alone, one on each line.
    const auto listing = test::runProgram("/usr/bin/unzip", {"-Z1", epub});
    // Pictures are renamed and numbered in the order in which the chapter uses them, and keep
    // their file type.
    for (const char* file : {"OEBPS/images/picture-001.png", "OEBPS/images/picture-002.svg",
                             "OEBPS/fonts/iAWriterDuoS-Regular.ttf", "OEBPS/fonts/iAWriterDuoS-BoldItalic.ttf"}) {
        EXPECT_NE(listing.out.find(file), std::string::npos) << file << "\n" << listing.out;
    }
    EXPECT_EQ(listing.out.find("webp"), std::string::npos) << listing.out;
    // With -p unzip writes the entry's content to its output, so nothing has to be unpacked to
    // disk.
    const std::string css = test::runProgram("/usr/bin/unzip", {"-p", epub, "OEBPS/style/book.css"}).out;
    EXPECT_NE(css.find("src: url('../fonts/iAWriterDuoS-Regular.ttf')"), std::string::npos) << css;
    EXPECT_NE(css.find("body { font-family: 'sv-duo', monospace; }"), std::string::npos) << css;
    const std::string svg = test::runProgram("/usr/bin/unzip", {"-p", epub, "OEBPS/images/picture-002.svg"}).out;
    EXPECT_TRUE(isWellFormedXml(svg)) << svg;
    for (const char* banned : {"script", "alert", "onload", "onclick", "http://x", "tracker", "foreignObject", "html"}) {
        EXPECT_EQ(svg.find(banned), std::string::npos) << banned << "\n" << svg;
    }
    // A reference within the picture is harmless and has to survive, or the cleaning would break
    // ordinary drawings.
    EXPECT_NE(svg.find("<use href=\"#r\"/>"), std::string::npos) << svg;

    const auto check = test::runProgram("/usr/bin/java", {"-jar", "/usr/share/java/epubcheck.jar", epub});
    EXPECT_NE(check.out.find("Messages: 0 fatals / 0 errors / 0 warnings"), std::string::npos) << check.out << check.err;
}

TEST(BookFonts, embeddingFollowsTheFontsOwnPermissions) {
    // An sfnt with one table, OS/2, whose fsType is the given value.
    auto font = [](uint16_t fsType) {
        // Builds 12 bytes of header, a 16-byte table entry and a 10-byte table. The entry gives
        // offset 0x1c, which is 28 = 12 + 16, and length 0x0a. The table is eight zero bytes and
        // then fsType with its high byte first, as sfnt numbers are big-endian. Lengths are given
        // because the literals hold NUL bytes.
        std::string sfnt("\0\1\0\0\0\1\0\0\0\0\0\0", 12);
        sfnt += "OS/2";
        sfnt += std::string("\0\0\0\0\0\0\0\x1c\0\0\0\x0a", 12);
        sfnt += std::string(8, '\0');
        sfnt += static_cast<char>(fsType >> 8);
        sfnt += static_cast<char>(fsType & 0xff);
        return sfnt;
    };
    // 0x0002 forbids embedding when it stands alone, but not in 0x0006, where a milder permission
    // is set beside it. 0x0200 forbids it even together with 0x0008.
    const std::pair<uint16_t, bool> cases[] = {{0x0000, true}, {0x0002, false}, {0x0004, true},  {0x0008, true},
                                               {0x0006, true}, {0x0100, true},  {0x0200, false}, {0x0208, false}};
    for (const auto& [fsType, allowed] : cases) {
        EXPECT_EQ(BookFonts::allowsEmbedding(font(fsType)), allowed) << std::hex << fsType;
    }
    EXPECT_FALSE(BookFonts::allowsEmbedding("not a font"));
    // The font is 38 bytes long, so 30 leaves two of the table's ten: the table is listed, but
    // fsType lies past the end and must not be read.
    EXPECT_FALSE(BookFonts::allowsEmbedding(font(0).substr(0, 30))) << "a table that is cut short";
    // Every packaged family travels.
    for (FontFamily family : {FontFamily::quattro, FontFamily::duo, FontFamily::iaMono, FontFamily::georgia}) {
        EXPECT_EQ(BookFonts::forBook(family, "").fonts.size(), 4u) << rawValue(family);
    }
    // A generic family is left to the reading program, so the stylesheet names it and declares no
    // font file.
    EXPECT_EQ(BookFonts::forBook(FontFamily::serif, "").css, "body { font-family: serif; }\n");
}

TEST(EpubWriter, identifier_staysTheSameForTheSameBookFolder) {
    const auto book = loadBook(testBook);
    ASSERT_TRUE(book);
    const std::string id = EpubWriter::identifierFor(*book);
    // The folder is loaded a second time, so the identifier cannot depend on the time or on
    // chance. Reading programs can then take a new export for the same book.
    EXPECT_EQ(id, EpubWriter::identifierFor(*loadBook(testBook)));
    EXPECT_EQ(id.size(), std::string("urn:uuid:").size() + 36);
    // Nine characters are the "urn:uuid:" prefix, and index 14 of a UUID is its version digit.
    // Version 5 is computed from a name, which is what makes it repeatable.
    EXPECT_EQ(id.substr(9 + 14, 1), "5");
    TempFolder other;
    other.write("one.md", "# One\n");
    EXPECT_NE(EpubWriter::identifierFor(*loadBook(other.path())), id);
}

TEST(EpubWriter, cancelledOrFailing_leavesNoFileAndTheOldOneUntouched) {
    const auto book = loadBook(testBook);
    ASSERT_TRUE(book);
    TempFolder out;
    const std::string epub = out.write("book.epub", "an earlier export");
    EpubWriter::Options options;
    int asked = 0;
    // Says yes to the third question only, when the export is already under way.
    options.cancelled = [&] { return ++asked == 3; };
    EXPECT_EQ(EpubWriter::write(*book, EpubWriter::defaultMetadata(*book), epub, options).error, "cancelled");
    EXPECT_EQ(test::readFile(epub), "an earlier export");

    // The folder of the destination does not exist, so the file cannot be created there.
    const auto failed = EpubWriter::write(*book, EpubWriter::defaultMetadata(*book), out / "no folder/book.epub");
    EXPECT_TRUE(failed.error);
    TempFolder empty;
    EXPECT_EQ(EpubWriter::write(Book{empty.path(), std::nullopt, {}}, {}, out / "none.epub").error,
              "the book has no chapter that can be read");
    // Nothing else was left beside the destination.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(out.path())) {
        left.push_back(entry.path().filename());
    }
    // Looks at the whole folder, not just the destination, so a temporary file left behind by one
    // of the failed exports would be noticed.
    EXPECT_EQ(left, std::vector<std::string>{"book.epub"});
}

TEST(XhtmlChapter, hostileManuscriptHtml_becomesWellFormedXhtmlWithoutScript) {
    // Leaves tags open, closes ones that were never opened, and mixes in script, frames, forms,
    // bad attribute names and control characters. The last paragraph is ordinary text that must
    // come through.
    const std::string hostile = "<p onclick=\"steal()\">one<b>two<i>three</p>"
                                "<script>alert(1)</script><style>p{}</style>"
                                "<a href=\"javascript:alert(1)\">x</a><a href=\" JaVaScRiPt:alert(1)\">y</a>"
                                "<img src=\"x\" onerror=\"alert(1)\"><iframe src=\"http://x\"></iframe>"
                                "<div a:b=\"c\" xmlns=\"http://evil\" 1bad=\"2\">control\x01\x08 characters</div>"
                                "<svg><script>alert(2)</script></svg><form><input name=\"q\"></form>"
                                "<span class=\"placeholder\">[TODO: private]</span><!-- a comment -->"
                                "<p>Ünïcödé &amp; &lt;entities&gt; \xE2\x80\x94 kept</p></div></span></td>";
    XhtmlChapter::Rules rules;
    // The title comes from the writer too, so it has to be escaped. The control character must go
    // altogether, as XML 1.0 does not allow it even as a character reference.
    rules.title = "Hostile <title> & \x02";
    rules.picture = [](const std::string&) { return std::nullopt; };
    const XhtmlChapter::Document document = XhtmlChapter::make(hostile, rules);
    EXPECT_TRUE(isWellFormedXml(document.xhtml)) << document.xhtml;
    for (const char* banned : {"<script", "onclick", "onerror", "javascript", "JaVaScRiPt", "<iframe", "<style>", "<form",
                               "<input", "TODO", "a:b", "http://evil", "\x01", "<!--"}) {
        EXPECT_EQ(document.xhtml.find(banned), std::string::npos) << banned << "\n" << document.xhtml;
    }
    EXPECT_NE(document.xhtml.find("Ünïcödé &amp; &lt;entities&gt; \xE2\x80\x94 kept"), std::string::npos);

    rules.keepWritersNotes = true;
    EXPECT_NE(XhtmlChapter::make(hostile, rules).xhtml.find("[TODO: private]"), std::string::npos);
}

} // namespace
} // namespace scrivlet
