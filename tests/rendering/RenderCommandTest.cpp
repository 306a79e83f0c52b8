#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include "support/TempFolder.h"

namespace scrivlet {
namespace {

using test::runProgram;
using test::TempFolder;

const std::string binary = SCRIVLET_RENDER_BINARY;

TEST(RenderCommand, rendersFileWithLineBreaksByDefault) {
    TempFolder folder;
    const std::string file = folder.write("ch.md", "a\nb");
    auto r = runProgram(binary, {file});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "<p data-line=\"1\">a<br>\nb</p>\n");
    EXPECT_EQ(r.err, "");

    r = runProgram(binary, {"--no-line-breaks", file});
    EXPECT_EQ(r.out, "<p data-line=\"1\">a\nb</p>\n");

    r = runProgram(binary, {"--source", file});
    EXPECT_EQ(r.out, "<div class=\"source\"><div data-line=\"1\">a</div><div data-line=\"2\">b</div></div>");

    r = runProgram(binary, {"-"}, "# Hi");
    EXPECT_EQ(r.out, "<h1 id=\"hi\" data-line=\"1\">Hi</h1>\n");
}

TEST(RenderCommand, imagesResolveBesideTheFileAndThroughTheRoot) {
    TempFolder folder;
    folder.write("book/art/deep/cover.png");
    folder.write("book/ch/pic.png");
    const std::string file = folder.write("book/ch/ch.md", "![a](pic.png)\n\n![b](cover.png)");
    auto r = runProgram(binary, {"--root", folder / "book", file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("src=\"mdlocal://file" + folder.path() + "/book/ch/pic.png\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("src=\"mdlocal://file" + folder.path() + "/book/art/deep/cover.png\""), std::string::npos)
        << r.out;
}

TEST(RenderCommand, failures_sayWhyOnOneLineAndPrintNothing) {
    TempFolder folder;
    const std::string bad = folder.write("bad.md", "ok \xff\xfe");
    const std::string locked = folder.write("locked.md", "x");
    ::chmod(locked.c_str(), 0);
    struct Case {
        std::vector<std::string> args;
        std::string needle;
    };
    std::vector<Case> cases = {{{folder / "missing.md"}, "missing.md: No such file or directory"},
                               {{folder.path()}, "a folder, not a file"},
                               {{bad}, "bad.md: not valid UTF-8 text"}};
    if (::geteuid() != 0) { // root reads files whatever their permission bits
        cases.push_back({{locked}, "locked.md: Permission denied"});
    }
    for (const Case& c : cases) {
        const auto r = runProgram(binary, c.args);
        EXPECT_EQ(r.status, 1) << c.needle;
        EXPECT_EQ(r.out, "") << c.needle;
        EXPECT_NE(r.err.find(c.needle), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST(RenderCommand, badOptions_areOneLineUsageErrors) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"--page", "--theme", "blue"}, "--theme takes one of: system, light, paper, sepia, dark"},
        {{"--page", "--font", "comic"},
         "--font takes one of: quattro, duo, iaMono, mono, sans, lato, serif, charter, georgia"},
        {{"--page", "--width", "huge"}, "--width takes one of: narrow, medium, wide"},
        {{"--page", "--size", "big"}, "--size takes a number of points"},
        {{"--root"}, "--root needs a folder"},
        {{"--book", "b", "--epub", "b.epub", "--html", "b.html"}, "--epub, --html and --pdf write one file at a time"},
        {{"--pdf", "b.pdf"}, "go with --book DIR and one of --epub OUT.epub, --html OUT.html, --pdf OUT.pdf"}};
    for (const auto& [args, message] : cases) {
        const auto r = runProgram(binary, args);
        EXPECT_EQ(r.status, 2) << message;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST(RenderCommand, page_isAStandalonePageWithFileAddresses) {
    TempFolder folder;
    folder.write("pic.png");
    const std::string file = folder.write("ch.md", "# Hi\n\n![p](pic.png)");
    const auto r =
        runProgram(binary, {"--page", "--theme", "dark", "--font", "georgia", "--size", "18", "--width", "narrow", file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("<!doctype html>"));
    EXPECT_NE(r.out.find("<meta name=\"color-scheme\" content=\"dark\">"), std::string::npos);
    EXPECT_NE(r.out.find("font: 18.0px/1.65 Georgia, 'sv-gelasio', serif;"), std::string::npos);
    EXPECT_NE(r.out.find("#content { max-width: 580px; margin: 0 auto; }"), std::string::npos);
    EXPECT_NE(r.out.find("<article id=\"content\"><h1 id=\"hi\" data-line=\"1\">Hi</h1>"), std::string::npos);
    EXPECT_NE(r.out.find("src=\"file://" + folder.path() + "/pic.png\""), std::string::npos);
    // The fonts travel inside the page, only the faces of the chosen family.
    EXPECT_NE(r.out.find("@font-face { font-family: 'sv-gelasio'; src: url('data:font/ttf;base64,"), std::string::npos);
    EXPECT_EQ(r.out.find("'sv-quattro'"), std::string::npos);
    EXPECT_EQ(r.out.find("src: url('file:"), std::string::npos);
    EXPECT_EQ(r.out.find("mdlocal:"), std::string::npos);
}

TEST(RenderCommand, embedImages_putsLocalPicturesInsideThePage) {
    TempFolder folder;
    // The start of a PNG file is enough: pictures are told by their names.
    const char signature[] = "\x89PNG\r\n\x1a\n";
    const std::string png(signature, sizeof signature - 1);
    folder.write("pic.png", png);
    folder.write("notes.txt", "private");
    const std::string file = folder.write("ch.md", "![p](pic.png)\n\n![n](notes.txt)");
    const auto r = runProgram(binary, {"--page", "--embed-images", "--font", "quattro", file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("<img src=\"data:image/png;base64,iVBORw0KGgo"), std::string::npos) << r.out.substr(0, 400);
    EXPECT_NE(r.out.find("'sv-quattro'; src: url('data:font/ttf;base64,"), std::string::npos);
    EXPECT_EQ(r.out.find("'sv-gelasio'"), std::string::npos);
    // Only pictures are embedded: any other file keeps its address and stays out of the page.
    EXPECT_NE(r.out.find("src=\"file://" + folder.path() + "/notes.txt\""), std::string::npos);
    EXPECT_EQ(r.out.find("cHJpdmF0ZQ"), std::string::npos);
}

TEST(RenderCommand, book_isTheWholeBookInOrderAsOnePage_namingWhatIsLeftOut) {
    TempFolder folder;
    folder.write("manuscript/Book.txt", "%% order\nsecond.md\nmissing.md\nfirst.md\n");
    folder.write("manuscript/first.md", "# The First\n\nBack to [the second](second.md).\n");
    folder.write("manuscript/second.md", "# The Second\n\n![p](images/pic.png)\n");
    const char signature[] = "\x89PNG\r\n\x1a\n";
    folder.write("manuscript/images/pic.png", std::string(signature, sizeof signature - 1));
    // The folder above the manuscript folder will do.
    const auto r = runProgram(binary, {"--book", folder.path()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "scrivlet-render: warning: missing.md: no such file\n");
    EXPECT_NE(r.out.find("<!doctype html>"), std::string::npos);
    const size_t second = r.out.find("<h1 id=\"the-second\"");
    const size_t first = r.out.find("<h1 id=\"the-first\"");
    ASSERT_NE(second, std::string::npos);
    ASSERT_NE(first, std::string::npos);
    EXPECT_LT(second, first);
    EXPECT_NE(r.out.find("<a href=\"#chapter-1\">the second</a>"), std::string::npos);
    EXPECT_NE(r.out.find("<img src=\"data:image/png;base64,"), std::string::npos);

    TempFolder empty;
    const auto none = runProgram(binary, {"--book", empty.path()});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "scrivlet-render: " + empty.path() + ": no book here: neither a Book.txt nor Markdown files\n");
    EXPECT_EQ(runProgram(binary, {"--book", empty.path(), "ch.md"}).status, 2);
}

TEST(RenderCommand, epubAndHtml_writeTheBookFileAndSayWhatTheyLeftOut) {
    TempFolder folder;
    folder.write("book/Book.txt", "one.md\ngone.md\n");
    folder.write("book/one.md", "# One\n\nText [TODO: mine].\n");
    folder.makeFolder("out");
    for (const std::string format : {"epub", "html"}) {
        SCOPED_TRACE(format);
        const std::string file = folder / ("out/Ünï book." + format);
        const auto r = runProgram(binary, {"--book", folder / "book", "--" + format, file, "--title", "T &", "--language",
                                           "de", "--font", "duo"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "scrivlet-render: warning: gone.md: no such file; left out\n");
        const std::string written = test::readFile(file);
        if (format == "epub") {
            EXPECT_EQ(written.substr(30, 28), "mimetypeapplication/epub+zip");
        } else {
            EXPECT_TRUE(written.starts_with("<!doctype html>\n<html lang=\"de\">")) << written.substr(0, 100);
            EXPECT_NE(written.find("<title>T &amp;</title>"), std::string::npos);
            EXPECT_NE(written.find("font-family: 'sv-duo'"), std::string::npos);
            EXPECT_EQ(written.find("TODO"), std::string::npos);
        }

        EXPECT_EQ(runProgram(binary, {"--" + format, file, folder / "book/one.md"}).status, 2);
        const auto unwritable = runProgram(binary, {"--book", folder / "book", "--" + format, folder / "missing/x"});
        EXPECT_EQ(unwritable.status, 1);
        EXPECT_NE(unwritable.err.find("can't write in"), std::string::npos) << unwritable.err;
    }
    ASSERT_EQ(runProgram(binary, {"--book", folder / "book", "--html", folder / "out/notes.html", "--keep-notes"}).status,
              0);
    EXPECT_NE(test::readFile(folder / "out/notes.html").find("[TODO: mine]"), std::string::npos);
}

TEST(RenderCommand, embedImages_embedsOnlyPicturesOfTheManuscriptFolder) {
    TempFolder folder;
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    folder.write("book/pic.png", png);
    folder.write("book/key-as-picture.png", "-----BEGIN OPENSSH PRIVATE KEY-----\n");
    folder.write("outside/id_ed25519", "-----BEGIN OPENSSH PRIVATE KEY-----\n");
    folder.write("outside/holiday.png", png);
    auto link = [&](const std::string& target, const std::string& name) {
        ASSERT_EQ(::symlink(target.c_str(), (folder / name).c_str()), 0);
    };
    link(folder / "outside/id_ed25519", "book/key.png");
    link("/etc/passwd", "book/passwd.png");
    link(folder / "outside/holiday.png", "book/holiday.png");
    link(folder / "outside", "book/elsewhere");
    link("pic.png", "book/same.png");
    const std::string file = folder.write("book/ch.md", "![](pic.png) ![](same.png) ![](key.png) ![](passwd.png) "
                                                        "![](holiday.png) ![](elsewhere/holiday.png) "
                                                        "![](key-as-picture.png) ![](../outside/holiday.png)");
    const struct {
        const char* name;
        bool embedded;
    } cases[] = {
        {"pic.png", true},
        {"same.png", true},
        {"key.png", false},
        {"passwd.png", false},
        {"holiday.png", false},
        {"elsewhere/holiday.png", false},
        {"key-as-picture.png", false},
    };
    for (const bool withRoot : {false, true}) {
        auto args = withRoot ? std::vector<std::string>{"--root", folder / "book"} : std::vector<std::string>{};
        args.insert(args.end(), {"--page", "--embed-images", file});
        const auto r = runProgram(binary, args);
        ASSERT_EQ(r.status, 0) << r.err;
        size_t embedded = 0;
        for (size_t at = r.out.find("<img src=\"data:image/png;base64,iVBORw0KGgo"); at != std::string::npos;
             at = r.out.find("<img src=\"data:", at + 1)) {
            ++embedded;
        }
        EXPECT_EQ(embedded, 2u) << "pic.png and same.png, nothing else";
        for (const auto& c : cases) {
            const bool keptAddress =
                r.out.find("<img src=\"file://" + folder.path() + "/book/" + c.name + "\"") != std::string::npos;
            EXPECT_EQ(keptAddress, !c.embedded) << c.name << (withRoot ? " with --root" : "");
        }
        EXPECT_NE(r.out.find("<img src=\"file://" + folder.path() + "/outside/holiday.png\""), std::string::npos);
    }
}

TEST(RenderCommand, page_dropsTheManuscriptsMetaTags) {
    TempFolder folder;
    const std::string file =
        folder.write("ch.md", "Before.\n\n"
                              "<meta http-equiv=\"refresh\" content=\"0;url=https://example.org/a\">\n\n"
                              "Inline <META HTTP-EQUIV=Refresh CONTENT=\"0; URL=https://example.org/b\"> here.\n\n"
                              "<div><meta content='0;url=https://example.org/c' http-equiv='refresh'/></div>\n\n"
                              "<div><me<meta>ta http-equiv=refresh content=\"0;url=https://example.org/d\"></div>\n\n"
                              "<div><meta\thttp-equiv=\"refresh\" content=\"a>b\"></div>\n\n"
                              "After.\n\n"
                              "<div>\n<meta http-equiv=refresh content=\"0;url=https://example.org/e");
    const auto r = runProgram(binary, {"--page", file});
    ASSERT_EQ(r.status, 0) << r.err;
    const size_t content = r.out.find("<article id=\"content\">");
    ASSERT_NE(content, std::string::npos);
    std::string lower = r.out.substr(content);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(lower.find("<meta"), std::string::npos) << lower;
    EXPECT_NE(lower.find("<div>ta http-equiv=refresh"), std::string::npos) << "left as text: " << lower;
    EXPECT_TRUE(lower.ends_with("</article></body></html>")) << lower;
    for (const char* kept : {"before.", "inline ", " here.", "after."}) {
        EXPECT_NE(lower.find(kept), std::string::npos) << kept;
    }
    // The fragment alone is the manuscript as written.
    EXPECT_NE(runProgram(binary, {file}).out.find("<meta http-equiv=\"refresh\""), std::string::npos);
}

TEST(RenderCommand, rendersTheSampleManuscript) {
    const auto r = runProgram(binary, {std::string(SCRIVLET_RESOURCES) + "/sample/The Lighthouse Keeper.md"});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* mark :
         {"class=\"blurb warning\"", "class=\"directive\"", "class=\"footnotes\"", "class=\"placeholder\"", "<mark>",
          "class=\"tasks\"", "<table", "<figure", "class=\"badge\"", "language-"}) {
        EXPECT_NE(r.out.find(mark), std::string::npos) << mark;
    }
}

} // namespace
} // namespace scrivlet
