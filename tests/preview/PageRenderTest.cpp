#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "ManuscriptGenerator.h"
#include "preview/PageRender.h"
#include "support/TempFolder.h"

namespace scrivlet {

namespace MarkdownRenderer {
void PrintTo(const Slug& slug, std::ostream* out) { *out << slug.line << ":" << slug.base; }
} // namespace MarkdownRenderer

namespace {

// Something of everything whose meaning reaches past its own block: footnotes, headings whose ids
// repeat, attributes and directives above blocks, blurbs and Markua blocks over blank lines,
// fences, lists and tables.
constexpr std::string_view mixed = R"({sample: true}
# Opening

The keeper climbed[^steps] the stairs.
A second line of the same paragraph.

## Notes

{class: wide}
- one
- two

  still two

- three[^lamp]

A> An aside
A> over two lines.

W> A warning.

{aside}
Inside the aside.

Still inside, past a blank line.
{/aside}

## Notes

```python
for night in range(365):

    light(lamp)
```

| Day | Wind |
|:----|-----:|
| Mon | NW 5 |

{pagebreak}

{width: 60%, caption: "The tower"}
![The tower](images/map.png)

    indented code

    more of it

> A quote [TODO: check]
continued lazily ==here==.

1. Wake
2. Climb

Setext heading
--------------

[^steps]: A hundred and twelve.
    Counted twice.
[^lamp]: A Fresnel lens.

Last words.
)";

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The test data's chapters one after another, as one manuscript.
std::string bookChapters() {
    std::string text;
    for (const char* name :
         {"preface.md", "part-one.md", "part one/Kapitel über Karten.md", "chapter two.txt", "appendix.md", "Sample.txt"}) {
        text += fileText(std::filesystem::path(SCRIVLET_TESTS_DIR) / "data/book/manuscript" / name) + "\n";
    }
    return text;
}

std::string_view fragmentPart(const RenderedPage& page, size_t i) {
    const size_t end = i + 1 < page.starts.size() ? page.starts[i + 1] : page.html.size();
    return std::string_view(page.html).substr(page.starts[i], end - page.starts[i]);
}

// The page rendered from the one before is the page the whole text gives, source and all.
void expectSamePage(const RenderedPage& page, const RenderedPage& whole, const std::vector<PageBlock>& shown) {
    if (whole.blocks.empty()) {
        EXPECT_TRUE(page.blocks.empty());
        EXPECT_EQ(page.html, whole.html);
        return;
    }
    ASSERT_EQ(page.blocks.size(), whole.blocks.size());
    for (size_t i = 0; i < whole.blocks.size(); ++i) {
        ASSERT_EQ(page.blocks[i].key, whole.blocks[i].key) << "block " << i;
        ASSERT_EQ(page.blocks[i].firstLine, whole.blocks[i].firstLine) << "block " << i;
        ASSERT_EQ(blockHTML(page.blocks[i]), fragmentPart(whole, i)) << "block " << i;
    }
    EXPECT_EQ(blockUpdate(shown, page), blockUpdate(shown, whole));
    ASSERT_EQ(page.source != nullptr, whole.source != nullptr);
    if (whole.source) {
        EXPECT_EQ(*page.source->text, *whole.source->text);
        EXPECT_EQ(page.source->blockEnds, whole.source->blockEnds);
        EXPECT_EQ(page.source->freshLines, whole.source->freshLines);
        EXPECT_EQ(page.source->slugs, whole.source->slugs);
        EXPECT_EQ(page.source->footnoteNumbers, whole.source->footnoteNumbers);
    }
}

// What typing puts into a manuscript, the markup that reaches beyond its block most of all.
const std::vector<std::string> pieces = {
    "x",
    "word ",
    " ",
    "\n",
    "\n\n",
    "```",
    "```\n",
    "~~~\n",
    "[^1]",
    "[^steps]",
    "[^n]: Note.\n",
    "    more",
    "[x]: /url\n",
    "[x]",
    "{aside}\n",
    "{/aside}\n",
    "{blurb}\n",
    "A> ",
    "W> ",
    "# ",
    "## Notes\n",
    "### Notes",
    "- ",
    "* ",
    "1. ",
    "2. ",
    "    ",
    "  ",
    "> ",
    "{pagebreak}\n",
    "{class: x}\n",
    "{#anchor}\n",
    "{width: 50%}\n",
    "| a | b |\n|---|---|\n",
    "===\n",
    "---\n",
    "<b>",
    "<!-- x -->\n",
    "==hi==",
    "[TODO: x]",
    "*",
    "_",
    "![a](images/map.png)\n",
    "\t",
    "- [ ] ",
    "\r\n",
    "    code\n",
    "Chapter",
    "{sample: true}\n",
};

size_t charBoundary(const std::string& text, size_t at) {
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
        ++at;
    }
    return at;
}

// One edit at a random place, near the end more often than elsewhere: a piece typed, or a few
// characters or lines deleted.
std::string edited(std::string text, std::mt19937& random) {
    const auto pick = [&](size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    size_t at = 0;
    switch (pick(4)) {
    case 0: at = text.size() - std::min(text.size(), pick(120)); break;
    case 1:
        at = text.rfind('\n', pick(text.size() + 1));
        at = at == std::string::npos ? 0 : at + 1;
        break;
    case 2:
        at = text.find('\n', pick(text.size() + 1));
        at = at == std::string::npos ? text.size() : at;
        break;
    default: at = pick(text.size() + 1);
    }
    at = charBoundary(text, at);
    switch (pick(5)) {
    case 0: text.erase(at, charBoundary(text, at + 1 + pick(40)) - at); break;
    case 1: {
        const size_t lineEnd = text.find('\n', at);
        text.erase(at, lineEnd == std::string::npos ? std::string::npos : lineEnd + 1 + pick(2) - at);
        break;
    }
    default: text.insert(at, pieces[pick(pieces.size())]);
    }
    return text;
}

struct Fixture {
    const char* name;
    std::string text;
    bool keepLineBreaks;
};

// Many edits one after another, each page rendered from the one before, as the preview does, and
// compared with the whole text's render.
TEST(PageRender, renderPage_fromThePageBeforeIsTheWholeRender) {
    const std::optional<std::string> folder = std::string(SCRIVLET_TESTS_DIR) + "/data/book/manuscript";
    const std::vector<Fixture> fixtures = {
        {"mixed", std::string(mixed), true},
        {"generated", bench::generateManuscript(24 << 10), false},
        {"chapters", bookChapters(), true},
    };
    for (const Fixture& fixture : fixtures) {
        std::mt19937 random(7);
        auto text = std::make_shared<const std::string>(fixture.text);
        RenderedPage page = renderPage(text, folder, fixture.keepLineBreaks);
        std::vector<std::shared_ptr<const std::string>> undo;
        int rendered = 0;
        for (int step = 0; step < 300; ++step) {
            // Some edits are undone, as a writer would, which takes away raw HTML and link
            // definitions again, after which a render must no longer be whole.
            if (!undo.empty() && random() % 3 == 0) {
                text = undo.back();
                undo.pop_back();
            } else {
                undo.push_back(text);
                text = std::make_shared<const std::string>(edited(*text, random));
            }
            const RenderedPage whole = renderPage(text, folder, fixture.keepLineBreaks);
            RenderedPage next = renderPage(text, folder, fixture.keepLineBreaks, &page.blocks, page.source.get());
            SCOPED_TRACE(std::string(fixture.name) + ", step " + std::to_string(step) + ", text:\n" + *text);
            expectSamePage(next, whole, page.blocks);
            if (testing::Test::HasFatalFailure()) {
                return;
            }
            rendered += next.html.empty() && !next.blocks.empty() ? 1 : 0;
            page = std::move(next);
            // Now and then the chain starts again from the manuscript, rendered whole.
            if (step % 30 == 29) {
                text = std::make_shared<const std::string>(fixture.text);
                undo.clear();
                page = renderPage(text, folder, fixture.keepLineBreaks);
            }
        }
        // Most edits are rendered from the page before; at least some must be.
        EXPECT_GT(rendered, 50) << fixture.name;
    }
}

// The edits a writer makes most, in a long manuscript with footnotes, headings whose ids repeat and
// directives: each renders only around itself.
TEST(PageRender, renderPage_commonEditsRenderOnlyTheirBlocks) {
    const std::string manuscript = bench::generateManuscript(64 << 10);
    const size_t middle = manuscript.find("\n\n", manuscript.size() / 2) + 2;
    const size_t supplies = manuscript.find("- flour", manuscript.size() / 2);
    const size_t aside = manuscript.find("The keeper's log", manuscript.size() / 2);
    struct Case {
        const char* what;
        size_t at;
        std::string typed;
    };
    const std::vector<Case> cases = {
        {"a word at the end", manuscript.size(), "abcd efgh"},
        {"a paragraph at the end", manuscript.size(), "\nA new paragraph.\n"},
        {"a word in the middle", middle, "word "},
        {"a paragraph in the middle", middle, "A new paragraph.\n\n"},
        {"an item in a list", supplies, "- salt\n"},
        {"a word in an aside", aside, "Sadly, "},
        {"a chapter heading", middle, "# Epilogue\n\n"},
    };
    auto text = std::make_shared<const std::string>(manuscript);
    const RenderedPage before = renderPage(text, std::nullopt, true);
    ASSERT_NE(before.source, nullptr);
    for (const Case& c : cases) {
        std::string changed = manuscript;
        changed.insert(c.at, c.typed);
        auto next = std::make_shared<const std::string>(changed);
        const RenderedPage page = renderPage(next, std::nullopt, true, &before.blocks, before.source.get());
        EXPECT_TRUE(page.html.empty()) << c.what << ": rendered whole";
        expectSamePage(page, renderPage(next, std::nullopt, true), before.blocks);
    }
}

// An image the workspace gained since the page was rendered is found: after the workspace's files
// changed, the text is rendered whole, its unchanged figures too.
TEST(PageRender, renderPage_afterTheWorkspaceChanged_rendersTheWholeText) {
    test::TempFolder folder;
    const std::optional<std::string> directory = folder.path();
    auto text = std::make_shared<const std::string>("![A map](map.png)\n\nOne.\n\nTwo.\n\nThree.");
    const RenderedPage before = renderPage(text, directory, true);
    ASSERT_NE(before.source, nullptr);
    folder.write("map.png");
    ImageCache::setLookup({folder.path(), {}});
    text = std::make_shared<const std::string>("![A map](map.png)\n\nOne.\n\nTwo.\n\nThree and four.");
    const RenderedPage page = renderPage(text, directory, true, &before.blocks, before.source.get());
    EXPECT_NE(blockHTML(page.blocks[0]), blockHTML(before.blocks[0])) << "the figure finds its picture";
    expectSamePage(page, renderPage(text, directory, true), before.blocks);
    ImageCache::setLookup({});
}

} // namespace
} // namespace scrivlet
