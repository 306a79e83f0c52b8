// The preview page's script in the real engine.

#include <gtest/gtest.h>

#include "WebPage.h"
#include "preview/PreviewTemplate.h"

namespace scrivlet {
namespace {

using test::spinUntil;

// Anchors at known page positions: each element is placed absolutely.
std::string anchors(std::initializer_list<std::pair<int, int>> lineAndY) {
    std::string html;
    for (auto [line, y] : lineAndY) {
        html += "<div data-line=\"" + std::to_string(line) + "\" style=\"position:absolute;top:" + std::to_string(y) +
                "px;height:10px\"></div>";
    }
    return html + "<div style=\"height:4000px\"></div>";
}

// Writes the text as a single-quoted script literal. Only quotes and backslashes are escaped, so
// the text must hold no line break, which would end the literal early.
std::string jsString(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "'";
}

class PageScript : public testing::Test {
protected:
    void SetUp() override {
        page.load(PreviewTemplate::page(AppTheme::light, FontFamily::quattro, 16, 700), "mdlocal://file/tmp/");
        // The page's clock: tests move it by hand.
        page.eval("(function () { window.__now = 1000; Date.now = function () { return window.__now; }; return 0; })()");
    }

    void render(const std::string& html) {
        page.eval("window.__render(" + jsString(html) + ")");
        page.waitFrames();
    }
    double syncLine(double line) {
        page.eval("window.__syncLine(" + std::to_string(line) + ")");
        return std::stod(page.eval("window.scrollY"));
    }
    double maxScroll() { return std::stod(page.eval("document.documentElement.scrollHeight - window.innerHeight")); }
    // Scrolls the page as a reader would and returns the line it reports.
    double reportedLineAt(int y) {
        // Reports from earlier scrolling are dropped first, so the wait ends only on one that
        // arrives after this call. Without a report the expectation fails and -1, which no test
        // expects, goes back to the caller.
        page.scrollMessages.clear();
        page.eval("window.scrollTo(0, " + std::to_string(y) + ")");
        EXPECT_TRUE(spinUntil([&] { return !page.scrollMessages.empty(); }, 10)) << "no report for y " << y;
        return page.scrollMessages.empty() ? -1 : page.scrollMessages.back();
    }

    test::WebPage page;
};

TEST_F(PageScript, syncLine_interpolatesBetweenAnchorsAndHonoursSentinels) {
    render(anchors({{10, 400}, {20, 900}}));
    EXPECT_DOUBLE_EQ(syncLine(15), 650);
    EXPECT_DOUBLE_EQ(syncLine(0), 0);
    EXPECT_DOUBLE_EQ(syncLine(1), 0);
    EXPECT_DOUBLE_EQ(syncLine(25), 900);
    EXPECT_DOUBLE_EQ(syncLine(1e8), maxScroll());
}

TEST_F(PageScript, render_replacesContentAndResetsAnchors) {
    render(anchors({{10, 400}, {20, 900}}));
    EXPECT_DOUBLE_EQ(syncLine(15), 650);
    render(anchors({{10, 100}, {20, 300}}));
    EXPECT_EQ(page.eval("document.querySelectorAll('#content [data-line]').length"), "2");
    // With the new anchors the halfway point is 100 + 0.5 × 200 = 200; positions kept from the
    // first render would give 650 again.
    EXPECT_DOUBLE_EQ(syncLine(15), 200);
}

TEST_F(PageScript, anchorsOutOfOrder_areSortedAndRaised) {
    // Line 20 stands above line 10 (a floated figure): it is raised to line 10's position.
    render(anchors({{20, 300}, {10, 400}, {30, 1000}}));
    EXPECT_DOUBLE_EQ(syncLine(15), 400);
    EXPECT_DOUBLE_EQ(syncLine(25), 700);
}

TEST_F(PageScript, scrolling_reportsTheLineAtTheTopWithSentinels) {
    render(anchors({{10, 400}, {20, 900}}));
    page.eval("window.__now = 5000");
    EXPECT_DOUBLE_EQ(reportedLineAt(650), 15);
    EXPECT_DOUBLE_EQ(reportedLineAt(static_cast<int>(maxScroll())), 1e9);
    EXPECT_DOUBLE_EQ(reportedLineAt(0), 0);
}

TEST_F(PageScript, syncLine_suppressesTheEchoFor250ms) {
    render(anchors({{10, 400}, {20, 900}}));
    page.scrollMessages.clear();
    // The sync happens at clock 1000, so the pause still covers 1249 and is over at 1250. Silence
    // can only be shown by giving a report time to come, hence the three frames.
    syncLine(15);
    page.waitFrames(3);
    EXPECT_TRUE(page.scrollMessages.empty());

    page.eval("window.__now = 1249");
    page.eval("window.scrollTo(0, 900)");
    page.waitFrames(3);
    EXPECT_TRUE(page.scrollMessages.empty());

    page.eval("window.__now = 1250");
    EXPECT_DOUBLE_EQ(reportedLineAt(400), 10);
}

TEST_F(PageScript, scrollReports_atMostOncePerAnimationFrame) {
    render(anchors({{10, 400}, {20, 900}}));
    page.eval("window.__now = 5000");
    // This scroll's own report is let through and cleared, so the count below comes from the five
    // events alone. They are sent within one script run, so no frame can pass between them.
    page.eval("window.scrollTo(0, 650)");
    page.waitFrames(3);
    page.scrollMessages.clear();
    page.eval("(function () { for (var i = 0; i < 5; i++) window.dispatchEvent(new Event('scroll')); return 0; })()");
    page.waitFrames(3);
    ASSERT_EQ(page.scrollMessages.size(), 1u);
    EXPECT_DOUBLE_EQ(page.scrollMessages[0], 15);
}

// A long page shown block by block lays out only the runs near the screen, the others holding
// their place; a whole fragment, or no blocks, after it leaves no room held for them.
TEST_F(PageScript, runsNotLaidOut_holdTheirPlaceOnlyWhileTheyAreThere) {
    const std::string blocks = "JSON.stringify(Array.from({ length: 2000 }, function (_, i) {"
                               " return '<p data-line=\"' + (2 * i + 1) + '\">Paragraph ' + i + '</p>\\n'; }))";
    page.eval("window.__update(" + blocks + "), 0");
    page.waitFrames();
    EXPECT_GT(std::stoi(page.eval("document.querySelectorAll('#content > .run.far').length")), 20);
    const double screen = std::stod(page.eval("window.innerHeight"));
    EXPECT_GT(maxScroll(), 20 * screen) << "the runs not laid out hold their place";
    // The end, once the runs there are laid out at their real heights.
    syncLine(1e8);
    page.waitFrames(5);
    EXPECT_NEAR(std::stod(page.eval("window.scrollY")), maxScroll(), 1);

    page.eval("window.__update('[]'), 0");
    page.waitFrames();
    EXPECT_LT(maxScroll(), screen);
    page.eval("window.__update(" + blocks + "), 0");
    page.waitFrames();
    render("<p>A short page.</p>");
    EXPECT_LT(maxScroll(), screen);
}

// Named elements shadow the document's properties of the same name; the script keeps working
// while they are in the page and after they are gone.
TEST_F(PageScript, namedElementsInTheManuscript_doNotBreakTheScript) {
    render("<form name=\"getElementById\"></form><img name=\"documentElement\"><form name=\"querySelectorAll\">"
           "</form><img name=\"images\"><p id=\"content\">x</p>" +
           anchors({{10, 400}, {20, 900}}));
    // A form or image with a name hides the document's member of that name, so the lookup gives an
    // element and not a function: the names do collide here. maxScroll() reads documentElement and
    // would meet the image, so the bottom is worked out below from the body's parent.
    EXPECT_EQ(page.eval("typeof document.getElementById"), "\"object\"");
    EXPECT_DOUBLE_EQ(syncLine(15), 650);
    EXPECT_DOUBLE_EQ(syncLine(1e8), std::stod(page.eval("document.body.parentNode.scrollHeight - window.innerHeight")));
    render(anchors({{10, 100}, {20, 300}}));
    EXPECT_EQ(page.eval("document.querySelectorAll('#content form').length"), "0");
    EXPECT_DOUBLE_EQ(syncLine(15), 200);
}

// A fragment's raw HTML must not run script. The same fragment in a page without the policy
// shows that the handler would otherwise run.
TEST_F(PageScript, fragmentScripts_doNotRun) {
    // The two routes set different values. A script element put in through innerHTML does not run
    // in any page, so only the image's error handler, with its value 1, can show the difference
    // the policy makes.
    const std::string hostile = "<img src=\"nothing-here.png\" onerror=\"window.__pwned = 1\">"
                                "<script>window.__pwned = 2</script>";
    auto imagesSettled = [&] {
        return page.eval("Array.from(document.images).every(function (i) { return i.complete; })") == "true";
    };

    render(hostile);
    ASSERT_TRUE(spinUntil(imagesSettled, 10));
    page.waitFrames(3);
    EXPECT_EQ(page.eval("typeof window.__pwned"), "\"undefined\"");

    page.load("<!doctype html><html><body><article id=\"content\"></article><script>window.__render = function (h) "
              "{ document.getElementById('content').innerHTML = h; };</script></body></html>",
              "mdlocal://file/tmp/");
    render(hostile);
    ASSERT_TRUE(spinUntil(imagesSettled, 10));
    EXPECT_TRUE(spinUntil([&] { return page.eval("window.__pwned") == "1"; }, 10));
}

} // namespace
} // namespace scrivlet
