/*
 * Joins rendered chapters into one HTML page and checks that ids, footnotes and links still agree
 * there, then renders a book from disk and checks the warnings. The join test passes fragments in
 * directly and touches no files, while the render test goes through loadBook first.
 */
#include <gtest/gtest.h>

#include "book/BookPage.h"
#include "support/TempFolder.h"

namespace scrivlet {
namespace {

using MarkdownRenderer::LocalAddresses;

std::string fragment(std::string_view markdown) { return MarkdownRenderer::documentHTML(markdown, std::nullopt, false); }

bool contains(const std::string& html, std::string_view part) { return html.find(part) != std::string::npos; }

TEST(BookPage, join_makesIdsUniqueAndLinksBetweenChaptersStayInThePage) {
    // Both chapters have a Scene heading and a footnote 1, so their ids collide unless join tells
    // them apart. The first link to #scene points forward to a chapter not yet joined, so ids must
    // be settled before links are rewritten.
    const std::string html = BookPage::join({
        {"one.md",
         fragment("# Start\n\nA note[^1], [ahead](part/two.md#scene), [two](part/two.md), "
                  "[the map](#map), [web](https://example.org/two.md).\n\n## Scene\n\n[^1]: First.\n"),
         Matter::front, false},
        {"part/two.md",
         fragment("# Part Two #\n\n{#map}\n## The Map\n\nSee [back](../one.md#scene), a note[^1].\n\n"
                  "## Scene\n\n[^1]: Second.\n"),
         Matter::main, true},
    });
    // Sections in order, with their matter and parts.
    ASSERT_TRUE(contains(html, "<section class=\"chapter frontmatter\" id=\"chapter-1\" data-entry=\"one.md\">"));
    ASSERT_TRUE(contains(html, "<section class=\"chapter part\" id=\"chapter-2\" data-entry=\"part/two.md\">"));
    EXPECT_LT(html.find("chapter-1"), html.find("chapter-2"));
    // Footnotes per chapter, each pointing at its own.
    for (const char* part : {"id=\"c1-fn-1\"", "href=\"#c1-fn-1\"", "id=\"c1-fnref-1\"", "id=\"c2-fn-1\"",
                             "href=\"#c2-fn-1\"", "href=\"#c2-fnref-1\""}) {
        EXPECT_TRUE(contains(html, part)) << part;
    }
    // An id used again in a later chapter gets the chapter's number; links follow it.
    EXPECT_TRUE(contains(html, "<h2 id=\"scene\""));
    EXPECT_TRUE(contains(html, "<h2 id=\"scene-2\""));
    EXPECT_TRUE(contains(html, "<a href=\"#scene-2\">ahead</a>"));
    // "../one.md" is resolved from part/, the folder of the linking chapter, and chapter one keeps
    // the plain id because it used it first.
    EXPECT_TRUE(contains(html, "<a href=\"#scene\">back</a>"));
    EXPECT_TRUE(contains(html, "<a href=\"#chapter-2\">two</a>"));
    // A Markua id of another chapter is the book's.
    EXPECT_TRUE(contains(html, "<a href=\"#map\">the map</a>"));
    EXPECT_TRUE(contains(html, "<a href=\"https://example.org/two.md\">web</a>"));
}

TEST(BookPage, render_leavesOutWhatCannotBeReadAndSaysWhy) {
    test::TempFolder folder;
    folder.write("Book.txt", "one.md\ngone.md\nbad.md\n../secret.md\n");
    folder.write("one.md", "# One\n\nText.\n");
    // The byte E9 opens a three-byte UTF-8 sequence, but a line break follows it, so the file is
    // invalid.
    folder.write("bad.md", "caf\xe9\n");
    const auto book = loadBook(folder.path());
    ASSERT_TRUE(book);
    const BookPage::RenderedBook rendered = BookPage::render(*book, false, LocalAddresses::file);
    EXPECT_TRUE(contains(rendered.html, "<h1 id=\"one\""));
    // Warnings follow the manifest's order, and the readable chapter is still rendered.
    EXPECT_EQ(rendered.warnings, (std::vector<std::string>{"gone.md: no such file", "bad.md: not valid UTF-8 text",
                                                           "../secret.md: leads outside the book's folder"}));
}

} // namespace
} // namespace scrivlet
