/*
 * Exports books to a single HTML page and checks that it carries everything it needs and runs no
 * script. HtmlBook::write puts a page on disk, page() returns it as a string, and printParts()
 * splits it so that front matter can be numbered apart. Other tests run the HTML and EPUB writers
 * through the same failures and the same hostile manuscripts, so the two stay alike in what they
 * refuse and clean up.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <libxml/parser.h>

#include "export/EpubWriter.h"
#include "export/HtmlBook.h"
#include "export/XhtmlChapter.h"
#include "rendering/MarkdownRenderer.h"
#include "support/TempFolder.h"
#include "support/WellFormedXml.h"

namespace scrivlet {
namespace {

using test::isWellFormedXml;
using test::TempFolder;

const std::string testBook = std::string(SCRIVLET_TESTS_DIR) + "/data/book";

// The page's content element, which holds everything that came from the manuscripts.
std::string contentOf(const std::string& page) {
    // Takes the first opening tag and the last closing one, because a manuscript may itself
    // contain "</article>" and the cut must not end early. The 10 is the length of that closing
    // tag. Without one of the tags the result is empty.
    const size_t start = page.find("<article id=\"content\">");
    const size_t end = page.rfind("</article>");
    return start == std::string::npos || end == std::string::npos ? "" : page.substr(start, end + 10 - start);
}

std::string lowered(std::string text) {
    for (char& c : text) {
        // The cast matters: tolower is undefined for negative values, which the bytes of UTF-8
        // letters are where char is signed.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename());
    }
    // A directory iterator gives its entries in no fixed order, so they are sorted to compare with
    // a plain list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(HtmlBook, theTestBook_isOnePageWithContentsChaptersPicturesAndFontsButNoScript) {
    const auto book = loadBook(testBook);
    ASSERT_TRUE(book);
    TempFolder out;
    HtmlBook::Metadata metadata = EpubWriter::defaultMetadata(*book);
    // The title needs escaping, and the language differs from the English used in other tests, so
    // a fixed value in the page would show.
    metadata.title = "A <Book> & Co";
    metadata.language = "de";
    std::vector<std::string> progress;
    HtmlBook::Options options;
    options.progress = [&](size_t chapter, size_t chapters, const std::string& entry) {
        progress.push_back(std::to_string(chapter) + "/" + std::to_string(chapters) + " " + entry);
    };
    // A space and letters outside ASCII in the file name check that the path gets through
    // unchanged.
    const std::string html = out / "Ünï book.html";
    const HtmlBook::Result result = HtmlBook::write(*book, metadata, html, options);
    ASSERT_EQ(result.error, std::nullopt);
    EXPECT_EQ(result.warnings,
              (std::vector<std::string>{"missing chapter.md: no such file; left out",
                                        "appendix.md: the picture /etc/hostname is outside the book's folder; left out"}));
    // The missing chapter is not counted: five chapters can be read, so the total is 5 from the
    // first call on.
    EXPECT_EQ(progress,
              (std::vector<std::string>{"1/5 preface.md", "2/5 part-one.md", "3/5 part one/Kapitel über Karten.md",
                                        "4/5 chapter two.txt", "5/5 appendix.md"}));

    const std::string page = test::readFile(html);
    EXPECT_TRUE(page.starts_with("<!doctype html>\n<html lang=\"de\">"));
    EXPECT_NE(page.find("<title>A &lt;Book&gt; &amp; Co</title>"), std::string::npos);
    EXPECT_EQ(lowered(page).find("<script"), std::string::npos);
    // The page also forbids scripts by its own policy. The search above looks for "<script" with
    // its bracket, so these words do not trip it.
    EXPECT_NE(page.find("script-src 'none'"), std::string::npos);
    EXPECT_NE(page.find("@font-face { font-family: 'sv-quattro'; src: url('data:font/ttf;base64,"), std::string::npos);
    EXPECT_NE(page.find("<img src=\"data:image/png;base64,"), std::string::npos) << "the map, inside the file";
    // A file address would tie the page to this computer; pictures and fonts are data URLs inside
    // it instead.
    EXPECT_EQ(page.find("file:"), std::string::npos);
    EXPECT_EQ(page.find("TODO"), std::string::npos) << "writer's notes are left out";

    const std::string content = contentOf(page);
    EXPECT_TRUE(isWellFormedXml(content)) << content;
    // The contents come first: each chapter's headings of levels 1 and 2, linked to the page's ids.
    const size_t contents = content.find("<nav class=\"contents\" id=\"contents\">");
    EXPECT_LT(contents, content.find("<section class=\"chapter frontmatter\" id=\"chapter-1\""));
    // Sources is a level 2 heading under Appendix, so its list sits inside the list item of the
    // level 1 heading, which closes after it.
    EXPECT_NE(content.find("<li><a href=\"#appendix\">Appendix</a>\n<ol>\n<li><a "
                           "href=\"#sources\">Sources</a></li>\n</ol></li>"),
              std::string::npos)
        << content.substr(contents, 800);
    // Each entry needs both ends: a link in the contents and an element with that id. Adding 1 to
    // the pointer skips the "#".
    for (const char* id : {"#preface", "#part-one", "#maps", "#on-writing"}) {
        EXPECT_NE(content.find("<a href=\"" + std::string(id) + "\">"), std::string::npos) << id;
        EXPECT_NE(content.find("id=\"" + std::string(id + 1) + "\""), std::string::npos) << id;
    }
    // Links between chapters lead within the page, footnotes stay with their chapter.
    EXPECT_NE(content.find("href=\"#chapter-4\""), std::string::npos);
    // The prefix names the chapter, so two chapters can both have a footnote called "one" without
    // sharing an id in the joined page.
    EXPECT_NE(content.find("id=\"c4-fn-one\""), std::string::npos);

    options.keepWritersNotes = true;
    ASSERT_EQ(HtmlBook::write(*book, metadata, out / "kept.html", options).error, std::nullopt);
    EXPECT_NE(test::readFile(out / "kept.html").find("[TODO: thank the editors]"), std::string::npos);
}

TEST(HtmlBook, printParts_frontMatterApartSoEachIsNumberedOnItsOwn) {
    struct Case {
        const char* what;
        const char* bookTxt;
        // Per part: whether it is the front matter and the chapters' ids it holds.
        std::vector<std::pair<bool, std::vector<std::string>>> parts;
    };
    // Front matter makes a part of its own only if other chapters follow it. In the last case
    // there is nothing to number apart, so the single part is not marked as front matter.
    const Case cases[] = {
        {"front matter",
         "frontmatter.txt\npreface.md\nmainmatter.txt\none.md\ntwo.md\n",
         {{true, {"chapter-1"}}, {false, {"chapter-2", "chapter-3"}}}},
        {"no front matter", "one.md\ntwo.md\n", {{false, {"chapter-1", "chapter-2"}}}},
        {"only front matter", "frontmatter.txt\npreface.md\n", {{false, {"chapter-1"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        // The three chapter files are written for each case; Book.txt alone decides which of them
        // belong to the book.
        folder.write("Book.txt", c.bookTxt);
        folder.write("preface.md", "# Preface\n\nWhy.\n");
        folder.write("one.md", "# One\n\nFirst.\n");
        folder.write("two.md", "# Two\n\nSecond.\n");
        const auto book = loadBook(folder.path());
        ASSERT_TRUE(book);
        HtmlBook::Result result;
        const auto parts = HtmlBook::printParts(*book, {"T", "", "en"}, {}, result);
        ASSERT_TRUE(parts);
        ASSERT_EQ(parts->size(), c.parts.size());
        for (size_t i = 0; i < parts->size(); ++i) {
            const std::string& page = (*parts)[i].page;
            EXPECT_TRUE(page.starts_with("<!doctype html>")) << i;
            EXPECT_EQ((*parts)[i].frontMatter, c.parts[i].first) << i;
            // The contents open the first part.
            EXPECT_EQ(page.find("<nav class=\"contents\"") != std::string::npos, i == 0) << i;
            size_t chapters = 0;
            // Starting again at at + 1 moves past the match just found; from at itself the loop
            // would find it forever.
            for (size_t at = page.find("<section "); at != std::string::npos; at = page.find("<section ", at + 1)) {
                ++chapters;
            }
            // The count rules out chapters that belong to the other part, which the search for the
            // expected ids would not notice.
            EXPECT_EQ(chapters, c.parts[i].second.size()) << page;
            for (const std::string& id : c.parts[i].second) {
                EXPECT_NE(page.find("id=\"" + id + "\""), std::string::npos) << id;
            }
        }
        // A part after the first starts its first page with its first chapter: no blank page.
        if (parts->size() == 2) {
            // Printing already starts a new page for the part, so its first chapter must not ask
            // for another break.
            EXPECT_NE((*parts)[1].page.find("<article id=\"content\"><section style=\"break-before: auto"),
                      std::string::npos);
        }
    }
}

// Gives both exporters one shape, book, destination and cancel question in and an optional error
// out, so one loop can put them through the same cases.
struct Writer {
    const char* name;
    std::function<std::optional<std::string>(const Book&, const std::string&, std::function<bool()>)> write;
};

const Writer writers[] = {
    {"html",
     [](const Book& book, const std::string& to, std::function<bool()> cancelled) {
         HtmlBook::Options options;
         options.cancelled = std::move(cancelled);
         return HtmlBook::write(book, EpubWriter::defaultMetadata(book), to, options).error;
     }},
    {"epub",
     [](const Book& book, const std::string& to, std::function<bool()> cancelled) {
         EpubWriter::Options options;
         options.cancelled = std::move(cancelled);
         return EpubWriter::write(book, EpubWriter::defaultMetadata(book), to, options).error;
     }},
};

// Both exporters have to be all or nothing: whatever goes wrong, the folder looks afterwards as it
// did before.
TEST(BookExport, failingOrCancelled_leavesNoFileAndTheOldOneUntouched) {
    const auto book = loadBook(testBook);
    ASSERT_TRUE(book);
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        TempFolder out;
        const std::string old = out.write("book", "an earlier export");
        out.makeFolder("a folder");
        struct Case {
            const char* what;
            std::string destination;
            int cancelAt; // the question that says "cancel"; 0 never
        };
        // The test book has five chapters, so a writer that asked just once for each would never
        // reach question 6. That case demands one more question after the chapters, when the new
        // file could otherwise replace the old one.
        const Case cases[] = {
            {"cancelled at the start", old, 1},           {"cancelled at the third chapter", old, 3},
            {"cancelled at the very end", old, 6},        {"a folder that is not there", out / "no folder/book", 0},
            {"a folder in the way", out / "a folder", 0},
        };
        for (const Case& c : cases) {
            int asked = 0;
            // The count is raised before the comparison, so it starts at 1 and a cancelAt of 0
            // never matches. Yes is said only once, so a writer has to act on that answer and not
            // rely on asking again.
            const auto error = writer.write(*book, c.destination, [&] { return ++asked == c.cancelAt; });
            EXPECT_TRUE(error) << c.what;
            if (c.cancelAt > 0) {
                EXPECT_EQ(error, "cancelled") << c.what;
            }
            EXPECT_EQ(test::readFile(old), "an earlier export") << c.what;
            // A temporary file left beside the destination would appear as a third name here.
            EXPECT_EQ(filesIn(out.path()), (std::vector<std::string>{"a folder", "book"})) << c.what;
            // The folder in the way must be neither replaced nor used as a place to write into.
            EXPECT_TRUE(std::filesystem::is_empty(out / "a folder")) << c.what;
        }

        // And a good export replaces the old file.
        EXPECT_EQ(writer.write(*book, old, {}), std::nullopt);
        EXPECT_NE(test::readFile(old), "an earlier export");
        EXPECT_EQ(filesIn(out.path()), (std::vector<std::string>{"a folder", "book"}));
    }
}

TEST(BookExport, hostileManuscripts_becomeWellFormedPagesWithoutScript) {
    struct Case {
        const char* what;
        const char* markdown;
        const char* kept; // what the reader still sees
    };
    // Each manuscript pairs something to remove with words to keep, as a cleaner that threw the
    // whole chapter away would pass the other checks. Control characters vanish one by one: the
    // escape goes, but the "[31m" after it is plain text and stays.
    const Case cases[] = {
        {"script elements", "# One\n\n<script>alert(1)</script>\n\n<SCRIPT src=x></SCRIPT>text\n", "text"},
        {"event handlers", "# One\n\n<p onclick=\"alert(1)\" ONMOUSEOVER=alert(2)>shown</p>\n", "shown"},
        {"script addresses", "# One\n\n[a](javascript:alert(1)) <a href=\" JaVaScRiPt:x\">b</a>\n", "b"},
        {"unbalanced tags", "# One\n\n<div><span><b>open</i></section></article></body></html>\n\nafter\n", "after"},
        {"control characters", "# One\n\nbell\x07 escape\x1b[31m back\x08space\n", "bell escape[31m backspace"},
        {"svg and frames", "# One\n\n<svg onload=alert(1)><script>x</script></svg><iframe src=x></iframe>left\n", "left"},
        {"a refresh", "# One\n\n<meta http-equiv=\"refresh\" content=\"0;url=https://x\">stay\n", "stay"},
        {"comments and cdata", "# One\n\n<!-- <script>x</script> -->end\n\n<![CDATA[<script>]]>\n", "end"},
        {"a picture from the web", "# One\n\n![the coast](https://tracker.example/p.png)\n", "the coast"},
        {"a stray article end", "# One\n\n</article><script>x</script>out\n", "out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        // The name has a space and a letter outside ASCII, so the path from Book.txt to the
        // chapter is tested along with the content.
        folder.write("Book.txt", "Kapitel über Karten.md\n");
        folder.write("Kapitel über Karten.md", c.markdown);
        const auto book = loadBook(folder.path());
        ASSERT_TRUE(book);
        HtmlBook::Result result;
        const auto page = HtmlBook::page(*book, {"T", "", "en"}, {}, result);
        ASSERT_TRUE(page);
        // Only the content element is held to XML rules; the page around it is HTML, whose head
        // need not be well-formed XML.
        const std::string content = contentOf(*page);
        EXPECT_TRUE(isWellFormedXml(content)) << content;
        // Searched in lower case because HTML ignores case in tag names, and one manuscript writes
        // "<SCRIPT".
        EXPECT_EQ(lowered(*page).find("<script"), std::string::npos) << content;
        EXPECT_EQ(lowered(*page).find("javascript:"), std::string::npos) << content;
        // Finds event handlers by the space before their name. It would also find a visible word
        // such as "on" after a space, so new cases must not use one in the text they keep.
        EXPECT_EQ(lowered(content).find(" on"), std::string::npos) << content;
        EXPECT_EQ(lowered(content).find("<meta"), std::string::npos) << content;
        // The address of a web picture must not stay in the content, or opening the book would
        // call on that server; the picture's description is shown in its place.
        EXPECT_EQ(content.find("tracker"), std::string::npos) << content;
        EXPECT_NE(content.find(c.kept), std::string::npos) << content;

        XhtmlChapter::Rules rules;
        rules.title = "T";
        // Sends the same Markdown down the EPUB path, from the renderer's HTML through
        // XhtmlChapter, where the whole document and not just its content must be well-formed.
        const std::string xhtml = XhtmlChapter::make(MarkdownRenderer::documentHTML(c.markdown, folder.path(), false,
                                                                                    MarkdownRenderer::LocalAddresses::file),
                                                     rules)
                                      .xhtml;
        EXPECT_TRUE(isWellFormedXml(xhtml)) << xhtml;
        EXPECT_EQ(lowered(xhtml).find("<script"), std::string::npos) << xhtml;
        EXPECT_NE(xhtml.find(c.kept), std::string::npos) << xhtml;
    }
}

} // namespace
} // namespace scrivlet
