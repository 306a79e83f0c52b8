#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "preview/LinkPolicy.h"
#include "preview/PreviewModel.h"
#include "preview/ScriptString.h"
#include "support/ManualRenderWorker.h"
#include "support/ManualScheduler.h"
#include "support/TempFolder.h"
#include "util/LocalAddress.h"

namespace scrivlet {
namespace {

class FakeWebView final : public WebView {
public:
    void loadHTML(const std::string& html, const std::string& baseURI) override {
        loads.push_back(baseURI);
        lastPage = html;
    }
    void evaluateScript(const std::string& script) override { scripts.push_back(script); }
    void evaluateScript(const std::string& script, std::function<void()> done) override {
        scripts.push_back(script);
        completions.push_back(std::move(done));
    }
    std::vector<std::function<void()>> completions;
    void callFunction(const std::string& body, const std::string& name, std::string argument) override {
        scripts.push_back(body);
        calls.push_back({name, argument});
    }
    std::vector<std::pair<std::string, std::string>> calls;
    void openWithSystem(const std::string& uri) override { opened.push_back(uri); }
    void askToOpenWithSystem(const std::string& uri) override { asked.push_back(uri); }

    std::vector<std::string> loads;
    std::string lastPage;
    std::vector<std::string> scripts;
    std::vector<std::string> opened;
    std::vector<std::string> asked;
};

class PreviewTest : public testing::Test {
protected:
    void SetUp() override {
        path = folder.write("book/ch.md", "# Hello");
        document = MarkdownDocument::load(path, scheduler);
        inputs.document = document;
        inputs.onOpenFile = [this](const std::string& file) {
            offered.push_back(file);
            return acceptFiles;
        };
    }
    int renders() const {
        int n = 0;
        for (const auto& s : web.scripts) {
            n += s == "window.__render(html)" || s == "window.__update(ops)" ? 1 : 0;
        }
        return n;
    }
    // Types `text` and lets the render run: the page's last call, its argument's name and value.
    std::pair<std::string, std::string> edit(const std::string& text) {
        document->editorDidChange(text);
        coordinator.update(false);
        scheduler.advance(PreviewModel::renderDelay);
        return web.calls.back();
    }

    test::TempFolder folder;
    test::ManualScheduler scheduler;
    FakeWebView web;
    test::ManualRenderWorker* worker = new test::ManualRenderWorker;
    PreviewModel coordinator{web, scheduler, std::unique_ptr<RenderWorker>(worker)};
    std::string path;
    std::shared_ptr<MarkdownDocument> document;
    PreviewInputs inputs;
    std::vector<std::string> offered;
    bool acceptFiles = true;
};

TEST_F(PreviewTest, firstRender_waitsForThePageThenPushesAtOnce) {
    coordinator.setInputs(inputs);
    ASSERT_EQ(web.loads.size(), 1u);
    EXPECT_EQ(web.loads[0], LocalAddress::baseURL(folder / "book"));
    scheduler.advance(0);
    EXPECT_EQ(renders(), 0);
    ASSERT_TRUE(coordinator.pendingHTML());
    EXPECT_NE(coordinator.pendingHTML()->find("<h1 id=\"hello\""), std::string::npos);
    coordinator.pageDidFinishLoading();
    EXPECT_EQ(renders(), 1);
    EXPECT_FALSE(coordinator.pendingHTML());
    ASSERT_EQ(web.calls.size(), 1u);
    // A fresh page takes every block.
    EXPECT_EQ(web.calls[0], (std::pair<std::string, std::string>{
                                "ops", "[\"\\u003ch1 id=\\\"hello\\\" data-line=\\\"1\\\">Hello\\u003c/h1>\\n\"]"}));
}

// At rest the worker is handed a job that gives its memory back; not while a render is due or its
// result is still to come, which that job would drop.
TEST_F(PreviewTest, releaseMemory_handsTheWorkerAJobOnlyAtRest) {
    coordinator.setInputs(inputs);
    coordinator.pageDidFinishLoading();
    scheduler.advance(0);
    worker->held = true;
    document->editorDidChange("# Hello again");
    coordinator.update(false);
    coordinator.releaseMemory();
    EXPECT_FALSE(worker->running) << "a render is due";
    scheduler.advance(0.2);
    ASSERT_TRUE(worker->running);
    coordinator.releaseMemory();
    EXPECT_FALSE(worker->waiting) << "the render's result is still to come";
    ASSERT_TRUE(worker->finishOne());
    const int shown = renders();
    coordinator.releaseMemory();
    ASSERT_TRUE(worker->running);
    ASSERT_TRUE(worker->finishOne());
    EXPECT_EQ(renders(), shown) << "the job shows nothing";
}

TEST_F(PreviewTest, typing_rendersOnce0_15sAfterThePause) {
    coordinator.setInputs(inputs);
    coordinator.pageDidFinishLoading();
    scheduler.advance(0);
    const int before = renders();
    for (int i = 0; i < 5; ++i) {
        document->editorDidChange("# Hello" + std::string(i + 1, '!'));
        coordinator.update(false);
        scheduler.advance(0.1);
    }
    EXPECT_EQ(renders(), before);
    scheduler.advance(0.06);
    EXPECT_EQ(renders(), before + 1);
    EXPECT_NE(web.calls.back().second.find("Hello!!!!!"), std::string::npos);

    // A change that leaves the text alone (the dirty flag) renders nothing.
    coordinator.update(false);
    scheduler.advance(1);
    EXPECT_EQ(renders(), before + 1);
    EXPECT_EQ(web.loads.size(), 1u);
}

TEST_F(PreviewTest, typing_rendersDuringTheShortPauseAndShowsTheResultWhenDue) {
    coordinator.setInputs(inputs);
    coordinator.pageDidFinishLoading();
    scheduler.advance(0);
    worker->held = true;
    const int before = renders();
    document->editorDidChange("# Early");
    coordinator.update(false);
    scheduler.advance(PreviewModel::prepareDelay - 0.01);
    EXPECT_FALSE(worker->running) << "keys 40 ms apart render nothing";
    scheduler.advance(0.01);
    ASSERT_TRUE(worker->running) << "a 50 ms pause starts the render";
    ASSERT_TRUE(worker->finishOne());
    EXPECT_EQ(renders(), before) << "the page takes it only when the pause reaches 0.15 s";
    scheduler.advance(PreviewModel::renderDelay - PreviewModel::prepareDelay);
    EXPECT_EQ(renders(), before + 1);
    EXPECT_NE(web.calls.back().second.find("Early"), std::string::npos);
    EXPECT_FALSE(worker->running) << "the text is not rendered twice";

    // A render still under way when the pause is over is shown as it arrives.
    document->editorDidChange("# Late");
    coordinator.update(false);
    scheduler.advance(PreviewModel::renderDelay);
    EXPECT_EQ(renders(), before + 1);
    ASSERT_TRUE(worker->finishOne());
    EXPECT_EQ(renders(), before + 2);
    EXPECT_NE(web.calls.back().second.find("Late"), std::string::npos);

    // A page ready early for a text typed over since is never shown.
    document->editorDidChange("# Gone");
    coordinator.update(false);
    scheduler.advance(PreviewModel::prepareDelay);
    ASSERT_TRUE(worker->finishOne());
    document->editorDidChange("# Kept");
    coordinator.update(false);
    scheduler.advance(PreviewModel::renderDelay);
    ASSERT_TRUE(worker->finishOne());
    EXPECT_EQ(renders(), before + 3);
    EXPECT_NE(web.calls.back().second.find("Kept"), std::string::npos);
}

TEST_F(PreviewTest, worker_newestTextWinsAndStaleResultsAreDropped) {
    coordinator.setInputs(inputs);
    coordinator.pageDidFinishLoading();
    worker->held = true;
    scheduler.advance(0);
    ASSERT_TRUE(worker->running);
    // Typing goes on while the first render runs: two more renders are asked for, the older one
    // never starts.
    for (const char* text : {"# One", "# Two"}) {
        document->editorDidChange(text);
        coordinator.update(false);
        scheduler.advance(PreviewModel::renderDelay);
    }
    ASSERT_TRUE(worker->finishOne());
    EXPECT_EQ(renders(), 0) << "the first result is for a text that has changed since";
    ASSERT_TRUE(worker->finishOne());
    EXPECT_EQ(renders(), 1);
    EXPECT_NE(web.calls.back().second.find("Two"), std::string::npos);
    EXPECT_FALSE(worker->finishOne());

    // A result that arrives after the text changed again is dropped too.
    document->editorDidChange("# Three");
    coordinator.update(false);
    scheduler.advance(PreviewModel::renderDelay);
    document->editorDidChange("# Four");
    coordinator.update(false);
    worker->finishOne();
    EXPECT_EQ(renders(), 1);
    scheduler.advance(PreviewModel::renderDelay);
    worker->finishOne();
    EXPECT_EQ(renders(), 2);
    EXPECT_NE(web.calls.back().second.find("Four"), std::string::npos);
}

std::vector<std::string> syncCalls(const std::vector<std::string>& scripts) {
    std::vector<std::string> calls;
    for (const auto& script : scripts) {
        if (script.starts_with("window.__syncLine(")) {
            calls.push_back(script);
        }
    }
    return calls;
}

TEST_F(PreviewTest, sync_oneCallInThePageAtATime_newestWins) {
    auto bridge = std::make_shared<ScrollBridge>();
    coordinator.setScrollBridge(bridge);
    coordinator.setInputs(inputs);
    // While the page loads, and until it shows the text, the editor's newest position is kept.
    bridge->onEditorScroll(3);
    bridge->onEditorScroll(12.5);
    EXPECT_TRUE(syncCalls(web.scripts).empty());
    coordinator.pageDidFinishLoading();
    EXPECT_TRUE(syncCalls(web.scripts).empty()) << "no text on the page yet";
    scheduler.advance(0);
    EXPECT_EQ(syncCalls(web.scripts), (std::vector<std::string>{"window.__syncLine(12.5)"}));

    for (double line : {20.0, 30.0, 1e9}) {
        bridge->onEditorScroll(line);
    }
    EXPECT_EQ(syncCalls(web.scripts).size(), 1u);
    web.completions.front()();
    EXPECT_EQ(syncCalls(web.scripts),
              (std::vector<std::string>{"window.__syncLine(12.5)", "window.__syncLine(1000000000.0)"}));
    web.completions.back()();
    EXPECT_FALSE(coordinator.syncInFlight());
    // A number the page cannot take is not sent.
    bridge->onEditorScroll(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(syncCalls(web.scripts).size(), 2u);
}

TEST_F(PreviewTest, sync_aReloadOrAnEndedPageProcessReleasesTheCallUnderWay) {
    auto bridge = std::make_shared<ScrollBridge>();
    coordinator.setScrollBridge(bridge);
    coordinator.setInputs(inputs);
    coordinator.pageDidFinishLoading();
    scheduler.advance(0);
    coordinator.sync(5);
    ASSERT_TRUE(coordinator.syncInFlight());
    // The page loads again, and opens where the editor is once it shows the text.
    coordinator.update(true);
    coordinator.pageDidFinishLoading();
    scheduler.advance(0);
    EXPECT_EQ(syncCalls(web.scripts), (std::vector<std::string>{"window.__syncLine(5.0)", "window.__syncLine(5.0)"}));
    // The first page's late answer does not release the second page's call.
    web.completions.front()();
    EXPECT_TRUE(coordinator.syncInFlight());

    coordinator.webProcessTerminated();
    EXPECT_FALSE(coordinator.syncInFlight());
    coordinator.sync(7);
    EXPECT_EQ(syncCalls(web.scripts).size(), 2u) << "no page to call until it has loaded again";
    coordinator.pageDidFinishLoading();
    scheduler.advance(0);
    EXPECT_EQ(syncCalls(web.scripts).back(), "window.__syncLine(7.0)");
    EXPECT_EQ(syncCalls(web.scripts).size(), 3u);
}

TEST_F(PreviewTest, anEndedPageProcess_loadsThePageAgainWithTheTextOfNow_butNotInALoop) {
    coordinator.setInputs(inputs);
    coordinator.pageDidFinishLoading();
    scheduler.advance(0);
    ASSERT_EQ(web.loads.size(), 1u);
    document->editorDidChange("# Written since");
    coordinator.update(false);
    coordinator.webProcessTerminated();
    EXPECT_EQ(web.loads.size(), 2u);
    coordinator.pageDidFinishLoading();
    scheduler.advance(0);
    EXPECT_NE(web.calls.back().second.find("Written since"), std::string::npos);

    // Ending again at once leaves it: the page itself may be what ends it.
    scheduler.advance(PreviewModel::reloadAfterEndWithin / 2);
    coordinator.webProcessTerminated();
    EXPECT_EQ(web.loads.size(), 2u);
    scheduler.advance(PreviewModel::reloadAfterEndWithin * 2);
    coordinator.webProcessTerminated();
    EXPECT_EQ(web.loads.size(), 3u);
}

TEST_F(PreviewTest, pageScrolled_goesToTheEditorThroughTheBridgeOnly) {
    std::vector<double> followed;
    auto bridge = std::make_shared<ScrollBridge>();
    bridge->onPreviewScroll = [&](double line) { followed.push_back(line); };
    coordinator.setInputs(inputs);
    coordinator.pageDidFinishLoading();
    scheduler.advance(0);
    coordinator.pageScrolled(4); // no bridge: the preview alone
    coordinator.setScrollBridge(bridge);
    coordinator.pageScrolled(12.5);
    coordinator.pageScrolled(std::numeric_limits<double>::quiet_NaN());
    coordinator.pageScrolled(std::numeric_limits<double>::infinity());
    coordinator.pageScrolled(1e9);
    EXPECT_EQ(followed, (std::vector<double>{12.5, 1e9}));
}

// The writer goes to the end of the text while the page loads: the page's own first reports
// (its top, before it followed) must not pull the editor back.
TEST_F(PreviewTest, pageScrolled_beforeThePageFollowedTheEditor_isNotPassedOn) {
    std::vector<double> followed;
    auto bridge = std::make_shared<ScrollBridge>();
    bridge->onPreviewScroll = [&](double line) { followed.push_back(line); };
    coordinator.setScrollBridge(bridge);
    coordinator.setInputs(inputs);
    bridge->onEditorScroll(ScrollBridge::bottom);
    coordinator.pageScrolled(0);
    coordinator.pageDidFinishLoading();
    scheduler.advance(0);
    EXPECT_EQ(syncCalls(web.scripts), (std::vector<std::string>{"window.__syncLine(1000000000.0)"}));
    coordinator.pageScrolled(0);
    EXPECT_TRUE(followed.empty());
    web.completions.back()();
    coordinator.pageScrolled(40);
    EXPECT_EQ(followed, (std::vector<double>{40}));
}

TEST_F(PreviewTest, styleChange_reloadsThePageAndRendersAtOnce) {
    coordinator.setInputs(inputs);
    EXPECT_EQ(PreviewModel::styleKey(inputs), "system-quattro-16.0-medium");
    coordinator.pageDidFinishLoading();
    scheduler.advance(0);
    inputs.fontSize = 17;
    coordinator.setInputs(inputs);
    EXPECT_EQ(PreviewModel::styleKey(inputs), "system-quattro-17.0-medium");
    EXPECT_EQ(web.loads.size(), 2u);
    EXPECT_FALSE(coordinator.pageReady());
    scheduler.advance(0);
    EXPECT_TRUE(coordinator.pendingHTML());

    // Line breaks: no reload, an immediate render.
    coordinator.pageDidFinishLoading();
    const int before = renders();
    inputs.keepLineBreaks = false;
    coordinator.setInputs(inputs);
    EXPECT_EQ(web.loads.size(), 2u);
    scheduler.advance(0);
    EXPECT_EQ(renders(), before + 1);
}

TEST_F(PreviewTest, update_sendsOnlyChangedBlocks_wholeFragmentsAfterRawHTMLOrAReload) {
    coordinator.setInputs(inputs);
    coordinator.pageDidFinishLoading();
    edit("# Hello\n\nOne.\n\nTwo.\n\nThree.");
    // A word changes: one block travels, the rest are kept in two runs.
    EXPECT_EQ(edit("# Hello\n\nOne.\n\nTwo words.\n\nThree."),
              (std::pair<std::string, std::string>{
                  "ops", "[[0,2,0],\"\\u003cp data-line=\\\"5\\\">Two words.\\u003c/p>\\n\",[3,1,0]]"}));
    // A line above: every block is kept, those below it moved down a line.
    EXPECT_EQ(edit("New.\n\n# Hello\n\nOne.\n\nTwo words.\n\nThree."),
              (std::pair<std::string, std::string>{"ops", "[\"\\u003cp data-line=\\\"1\\\">New.\\u003c/p>\\n\",[0,4,2]]"}));
    // The manuscript's own HTML: only the whole fragment has a meaning.
    EXPECT_EQ(edit("<div>\n\nNew.\n\n</div>").first, "html");
    EXPECT_EQ(edit("Plain again.").second, "[\"\\u003cp data-line=\\\"1\\\">Plain again.\\u003c/p>\\n\"]");
    // A reload forgets what the page showed.
    edit("Plain again, longer.");
    coordinator.update(true);
    coordinator.pageDidFinishLoading();
    scheduler.advance(0);
    EXPECT_EQ(web.calls.back().second, "[\"\\u003cp data-line=\\\"1\\\">Plain again, longer.\\u003c/p>\\n\"]");

    // The update is worked out beside the render, from the blocks shown when it started; should
    // the page have started afresh meanwhile, it is worked out again for the page as it is.
    worker->held = true;
    document->editorDidChange("Plain again, longer still.");
    coordinator.update(false);
    scheduler.advance(PreviewModel::renderDelay);
    ASSERT_TRUE(worker->running);
    coordinator.pageDidStartLoading();
    coordinator.pageDidFinishLoading();
    ASSERT_TRUE(worker->finishOne());
    EXPECT_EQ(web.calls.back().second, "[\"\\u003cp data-line=\\\"1\\\">Plain again, longer still.\\u003c/p>\\n\"]");
}

// A text is rendered from the page before it only with the same settings: once line breaks are
// kept no longer, every block is rendered again, and the next edit is rendered from those.
TEST_F(PreviewTest, update_afterTheLineBreaksSettingChanged_rendersEveryBlockAgain) {
    coordinator.setInputs(inputs);
    coordinator.pageDidFinishLoading();
    edit("One\ntwo.\n\nThree\nfour.");
    EXPECT_EQ(edit("One\ntwo.\n\nThree\nfour!").second,
              "[[0,1,0],\"\\u003cp data-line=\\\"4\\\">Three\\u003cbr>\\nfour!\\u003c/p>\\n\"]");
    inputs.keepLineBreaks = false;
    coordinator.setInputs(inputs);
    scheduler.advance(0);
    EXPECT_EQ(web.calls.back().second, "[\"\\u003cp data-line=\\\"1\\\">One\\ntwo.\\u003c/p>\\n\",\"\\u003cp "
                                       "data-line=\\\"4\\\">Three\\nfour!\\u003c/p>\\n\"]");
    EXPECT_EQ(edit("One\ntwo.\n\nThree\nfour?").second,
              "[[0,1,0],\"\\u003cp data-line=\\\"4\\\">Three\\nfour?\\u003c/p>\\n\"]");
}

TEST_F(PreviewTest, plainText_showsTheSourceView) {
    inputs.plainText = true;
    coordinator.setInputs(inputs);
    scheduler.advance(0);
    EXPECT_TRUE(coordinator.pendingHTML()->starts_with("<div class=\"source\">"));
}

TEST_F(PreviewTest, navigation_onlyOwnPageLoadsPass) {
    coordinator.setInputs(inputs);
    const std::string base = LocalAddress::baseURL(folder / "book");
    EXPECT_FALSE(coordinator.decideNavigation({false, "mdlocal://file/etc/"}));
    EXPECT_TRUE(coordinator.decideNavigation({false, base}));
    // A meta refresh or a frame back to the same address later is not a load of ours.
    EXPECT_FALSE(coordinator.decideNavigation({false, base}));
    EXPECT_FALSE(coordinator.decideNavigation({false, "https://example.org/"}));
}

TEST_F(PreviewTest, links_anchorsFilesAndTheWeb) {
    coordinator.setInputs(inputs);
    const std::string base = LocalAddress::baseURL(folder / "book");

    EXPECT_FALSE(coordinator.decideNavigation({true, base + "#it's%20here"}));
    EXPECT_EQ(web.scripts.back(), "window.__showAnchor(decodeURIComponent(\"its%20here\"))");
    // A fragment cannot break out of the script.
    EXPECT_FALSE(coordinator.decideNavigation({true, base + "#x\"));alert(1);//"}));
    EXPECT_EQ(web.scripts.back(), "window.__showAnchor(decodeURIComponent(\"x\\\"));alert(1);//\"))");

    EXPECT_FALSE(coordinator.decideNavigation({true, base + "chapter%202.md"}));
    EXPECT_EQ(offered.back(), folder / "book/chapter 2.md");
    EXPECT_TRUE(web.opened.empty());

    // A local file the app does not open goes to its program after the writer agreed.
    acceptFiles = false;
    EXPECT_FALSE(coordinator.decideNavigation({true, base + "notes.pdf"}));
    EXPECT_EQ(offered.back(), folder / "book/notes.pdf");
    EXPECT_TRUE(web.opened.empty());
    ASSERT_EQ(web.asked.size(), 1u);
    EXPECT_EQ(web.asked[0], "file://" + folder.path() + "/book/notes.pdf");

    // Web pages and mail open at once; any other scheme is asked about first.
    web.asked.clear();
    const struct {
        const char* uri;
        bool direct;
    } cases[] = {
        {"https://example.org/a?b#c", true}, {"http://example.org/", true},  {"HTTPS://example.org/", true},
        {"mailto:editor@example.org", true}, {"ssh://example.org/", false},  {"vscode://file/etc/passwd", false},
        {"ftp://example.org/", false},       {"javascript:alert(1)", false}, {"data:text/html,x", false},
        {"file:///etc/passwd", false},       {"steam://run/1", false},
    };
    for (const auto& c : cases) {
        web.opened.clear();
        web.asked.clear();
        EXPECT_FALSE(coordinator.decideNavigation({true, c.uri}));
        EXPECT_EQ(web.opened, c.direct ? std::vector<std::string>{c.uri} : std::vector<std::string>{}) << c.uri;
        EXPECT_EQ(web.asked, c.direct ? std::vector<std::string>{} : std::vector<std::string>{c.uri}) << c.uri;
    }
}

TEST(LinkPolicy, question_namesTheProgramAndShowsTheAddressSafely) {
    auto q = LinkPolicy::question("ssh://example.org/", "Remote Shell");
    EXPECT_EQ(q.heading, "Open With Remote Shell?");
    EXPECT_NE(q.body.find("“ssh://example.org/”"), std::string::npos) << q.body;
    EXPECT_NE(q.body.find("Remote Shell would open"), std::string::npos) << q.body;
    EXPECT_TRUE(q.canOpen);

    q = LinkPolicy::question("nothing-opens-this:x", "");
    EXPECT_EQ(q.heading, "No Program Opens This Link");
    EXPECT_FALSE(q.canOpen);

    // Long addresses are shortened; line breaks and direction marks are not shown.
    q = LinkPolicy::question("tool:" + std::string(60000, 'a'), "Tool");
    EXPECT_LT(q.body.size(), 400u);
    EXPECT_NE(q.body.find("aaa…”"), std::string::npos) << q.body;
    q = LinkPolicy::question("tool:a\nb\u202Ec\u200Bd\x01", "Tool");
    EXPECT_NE(q.body.find("“tool:abcd”"), std::string::npos) << q.body;
}

TEST(JavaScriptString, quotesAnyText) {
    EXPECT_EQ(javaScriptString("a\"b\\c\nd</script>\u2028"), "\"a\\\"b\\\\c\\nd\\u003c/script>\\u2028\"");
    EXPECT_EQ(javaScriptString(std::string("\x01", 1)), "\"\\u0001\"");
}

} // namespace
} // namespace scrivlet
