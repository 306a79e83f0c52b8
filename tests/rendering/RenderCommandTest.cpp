#include <gtest/gtest.h>

#include <sys/stat.h>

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
                               {{folder.path()}, "is a folder"},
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

TEST(RenderCommand, unknownOption_isAUsageError) {
    const auto r = runProgram(binary, {"--frobnicate"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage: scrivlet-render"), std::string::npos);
}

TEST(RenderCommand, rendersTheSampleManuscript) {
    const auto r = runProgram(binary, {std::string(SCRIVLET_RESOURCES) + "/sample/The Lighthouse Keeper.md"});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* mark : {"class=\"blurb warning\"", "class=\"directive\"", "class=\"footnotes\"",
                             "class=\"placeholder\"", "<mark>", "class=\"tasks\"", "<table", "<figure",
                             "class=\"badge\"", "language-"}) {
        EXPECT_NE(r.out.find(mark), std::string::npos) << mark;
    }
}

} // namespace
} // namespace scrivlet
