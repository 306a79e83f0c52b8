// The page's block-by-block update in the real engine: after every edit of a random series, the
// page holds the same DOM as a fresh whole render of the text.

#include <gtest/gtest.h>

#include <random>

#include "WebPage.h"
#include "preview/PageBlocks.h"
#include "preview/PreviewTemplate.h"
#include "preview/ScriptString.h"

namespace scrivlet {
namespace {

const char* const pool[] = {"# Chapter",
                            "## Section",
                            "Plain text with *emphasis* and **bold**.",
                            "A line with a note[^a].",
                            "Another note[^b] here.",
                            "[^a]: The first note.",
                            "[^b]: The second note.",
                            "- item one",
                            "- [ ] a task",
                            "1. first",
                            "> quoted words",
                            "A> an aside",
                            "W> a warning",
                            "{aside}",
                            "{/aside}",
                            "```",
                            "let code = 1;",
                            "{pagebreak}",
                            "{width: 50%}",
                            "![Pic](pic.png)",
                            "| a | b |",
                            "|---|---|",
                            "| 1 | 2 |",
                            "Text with ==mark== and [TODO: fix this].",
                            "",
                            "",
                            "",
                            "    indented code",
                            "Some `code` in a line.",
                            "Setext heading",
                            "---",
                            "* * *"};

// The page's content with the runs that hold its blocks taken away.
const std::string flatContent =
    "(function () { var copy = document.getElementById('content').cloneNode(true);"
    " copy.querySelectorAll(':scope > div.run').forEach(function (run) { run.replaceWith.apply(run, run.childNodes); });"
    " return copy.innerHTML; })()";

class IncrementalUpdate : public testing::Test {
protected:
    void SetUp() override {
        page.load(PreviewTemplate::page(AppTheme::light, FontFamily::quattro, 16, 700), "mdlocal://file/tmp/");
    }
    // Hands the text to the page as the coordinator does: block by block when it can.
    void show(const std::string& text) {
        RenderedPage rendered = cutIntoBlocks(MarkdownRenderer::renderDocument(text, std::nullopt, true));
        if (rendered.blocks.empty()) {
            page.eval("window.__render(" + javaScriptString(rendered.html) + "), 0");
            shown.reset();
        } else {
            const std::string ops = blockUpdate(shown.value_or(std::vector<PageBlock>{}), rendered);
            page.eval("window.__update(" + javaScriptString(ops) + "), 0");
            shown = std::move(rendered.blocks);
        }
        html = rendered.html;
    }
    // Whether the page's content equals a whole render of the last text shown.
    ::testing::AssertionResult matchesWholeRender() {
        const std::string same =
            page.eval("(function (html) { var whole = document.createElement('article'); whole.innerHTML = html;"
                      " return whole.innerHTML === " +
                      flatContent + "; })(" + javaScriptString(html) + ")");
        if (same == "true") {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "page:\n" << page.eval(flatContent) << "\nwhole:\n" << html;
    }

    test::WebPage page;
    std::optional<std::vector<PageBlock>> shown;
    std::string html;
};

TEST_F(IncrementalUpdate, randomEdits_leaveTheSameDOMAsAWholeRender) {
    std::mt19937 random(20261216);
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    std::vector<std::string> lines;
    // Long enough for the page to hold its blocks in several runs, and to split them.
    for (int i = 0; i < 400; ++i) {
        lines.push_back(pool[pick(std::size(pool))]);
    }
    auto join = [&] {
        std::string text;
        for (size_t i = 0; i < lines.size(); ++i) {
            text += (i ? "\n" : "") + lines[i];
        }
        return text;
    };
    int blockByBlock = 0;
    for (int step = 0; step < 80; ++step) {
        const size_t at = pick(lines.size() + 1);
        switch (pick(6)) {
        case 0: lines.insert(lines.begin() + static_cast<long>(at), pool[pick(std::size(pool))]); break;
        case 1:
            if (at < lines.size()) {
                lines.erase(lines.begin() + static_cast<long>(at));
            }
            break;
        case 2:
            if (at < lines.size()) {
                lines[at] += " word";
            }
            break;
        case 3:
            if (at < lines.size()) {
                lines[at] = pool[pick(std::size(pool))];
            }
            break;
        case 4: lines.insert(lines.begin() + static_cast<long>(std::min(at, lines.size())), ""); break;
        default: // a pasted passage
            for (int i = 0; i < 60; ++i) {
                lines.insert(lines.begin() + static_cast<long>(std::min(at, lines.size())), pool[pick(std::size(pool))]);
            }
            break;
        }
        // For a few steps the manuscript holds HTML of its own, which the page takes whole.
        if (step == 40) {
            lines.insert(lines.begin(), "Sample <span>raw</span> words.");
        } else if (step == 45) {
            lines.erase(lines.begin());
        }
        show(join());
        blockByBlock += shown ? 1 : 0;
        ASSERT_TRUE(matchesWholeRender()) << "after step " << step << ", text:\n" << join();
    }
    EXPECT_EQ(blockByBlock, 75);
    EXPECT_GT(std::stoi(page.eval("document.querySelectorAll('#content > div.run').length")), 4);
}

TEST_F(IncrementalUpdate, aLineAboveKeepsTheBlocksBelowAndTheScrollPosition) {
    std::string text;
    for (int i = 1; i <= 300; ++i) {
        text += "Paragraph " + std::to_string(i) + " with some words.\n\n";
    }
    show(text);
    page.waitFrames();
    page.eval("window.__last = document.querySelector('[data-line=\"599\"]'), window.scrollTo(0, 3000), 0");
    show("A new first line.\n\n" + text);
    EXPECT_TRUE(matchesWholeRender());
    EXPECT_EQ(page.eval("window.__last === document.querySelector('[data-line=\"601\"]')"), "true")
        << "the last paragraph is the same element, its line moved";
    // An edit far below the visible part leaves the view where it was.
    const std::string before = page.eval("window.scrollY");
    show("A new first line.\n\n" + text + "One more at the end.");
    page.waitFrames();
    EXPECT_EQ(page.eval("window.scrollY"), before);
}

} // namespace
} // namespace scrivlet
