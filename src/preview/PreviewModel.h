#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <sigc++/connection.h>

#include "book/ChapterCache.h"
#include "preview/RenderWorker.h"
#include "preview/WebView.h"
#include "settings/AppTheme.h"
#include "settings/FontFamily.h"
#include "settings/ViewMode.h"
#include "util/Scheduler.h"
#include "util/ScrollBridge.h"
#include "workspace/MarkdownDocument.h"

namespace scrivlet {

// What the preview pane shows and how.
struct PreviewInputs {
    std::shared_ptr<MarkdownDocument> document;
    AppTheme theme = AppTheme::system;
    FontFamily family = FontFamily::quattro;
    double fontSize = 16.0;
    LineWidth lineWidth = LineWidth::medium;
    bool keepLineBreaks = true;
    // Shows the text verbatim instead of rendering Markdown.
    bool plainText = false;
    // The book shown whole, the document as its open chapter, in place of the document alone;
    // none for the chapter alone. A document that is not one of its chapters is shown alone.
    std::optional<Book> book;
    // Where the book's chapters are kept rendered, shared by the panes shown one after another;
    // none for one of the coordinator's own.
    std::shared_ptr<ChapterCache> chapters;
    // Asked to open a local file a link points to; true when handled.
    std::function<bool(const std::string& path)> onOpenFile;
};

// Keeps the preview page in step with the document: rebuilds the page when the style or the
// folder changes, otherwise replaces only its content, 0.15 s after the last change. Rendering
// runs on `worker`; a result for a text that has changed since is dropped.
class PreviewModel final {
public:
    static constexpr double renderDelay = 0.15;
    // A page whose process ends is loaded again, unless it ended within this long before.
    static constexpr double reloadAfterEndWithin = 10.0;
    // Typing that pauses this long starts the render, so its page is ready when it is due.
    static constexpr double prepareDelay = 0.05;

    PreviewModel(WebView& web, Scheduler& scheduler, std::unique_ptr<RenderWorker> worker);
    ~PreviewModel();
    PreviewModel(const PreviewModel&) = delete;
    PreviewModel& operator=(const PreviewModel&) = delete;

    // The pane's inputs changed, or the document announced a change.
    void setInputs(PreviewInputs inputs);
    void update(bool force);

    void pageDidFinishLoading();
    // A load of the page has started, or the page's process has ended: a call under way in the
    // page will not complete. An ended process is replaced: the page loads again.
    void pageDidStartLoading();
    void webProcessTerminated();

    // The split view's bridge, or none (the preview alone exchanges nothing).
    void setScrollBridge(std::shared_ptr<ScrollBridge> bridge);
    // Scrolls the page to a line position; at most one such call is under way in the page, and
    // positions asked for meanwhile collapse into the newest, sent when it returns. A page that
    // is loading, or does not show the text yet, is brought there as soon as it shows the text.
    void sync(double line);
    // At rest: the worker gives back the memory it keeps warm for the next render, unless a
    // render is due or its result not yet in (a job handed to the worker drops one waiting).
    void releaseMemory();
    // The page reported the line position at its top. Passed on only once the page has been
    // brought to the editor's position since it loaded: until then the editor leads, and the
    // page's first reports (its top, before it followed) would pull the editor away.
    void pageScrolled(double line);

    // A navigation the page attempts.
    struct Navigation {
        bool linkClicked = false;
        std::string uri;
    };
    // True to let it happen. Only the pane's own page loads and nothing else go through; a
    // clicked link is cancelled and handled here.
    bool decideNavigation(const Navigation& navigation);

    // "theme-family-size-width", e.g. "sepia-quattro-16.0-medium".
    static std::string styleKey(const PreviewInputs& inputs);

    bool pageReady() const { return pageReady_; }
    bool syncInFlight() const { return syncInFlight_; }
    // The fragment waiting for the page to load, if any.
    const std::string* pendingHTML() const { return pending_ ? &pending_->html : nullptr; }

private:
    // Hands the document's text to the worker unless that text is rendered or under way.
    void submitIfChanged(const std::optional<std::string>& folder, bool plainText, bool keepLineBreaks);
    void forgetSubmitted();
    void render(std::shared_ptr<const std::string> text, const std::optional<std::string>& folder, bool plainText,
                bool keepLineBreaks);
    void push(RenderedPage page);
    void scrollToAnchor(std::string fragment);
    // Hands a link that leaves the app to the desktop, asking first unless LinkPolicy allows it.
    void openElsewhere(const std::string& uri);

    WebView& web_;
    Scheduler& scheduler_;
    std::optional<PreviewInputs> inputs_;
    sigc::connection documentChanges_;
    std::optional<std::string> loadedDirectory_;
    std::string loadedStyleKey_;
    std::string loadedBaseURI_;
    bool pageReady_ = false;
    // The next non-link navigation to the loaded base address is our own page load.
    bool expectingOwnLoad_ = false;
    std::optional<RenderedPage> pending_;
    // The blocks the page shows, as far as it took them one by one; none after a whole fragment
    // or a reload.
    std::shared_ptr<const std::vector<PageBlock>> shownBlocks_;
    // What those blocks were rendered from, when the next text can be rendered from them.
    std::shared_ptr<const PageSource> shownSource_;
    // The text last handed to the worker, and whether its page reached the page (or waits for it
    // to load).
    std::shared_ptr<const std::string> submittedText_;
    bool resultShown_ = false;
    // That text's page, rendered before it was due.
    std::optional<RenderedPage> ready_;
    // Since the last change, the pause is over: a result is shown as soon as it comes.
    bool showWhenReady_ = false;
    bool lastBreaks_ = true;
    // The book's chapters as the page last showed them ("" for the chapter alone).
    std::string lastBook_;
    // The book's chapters rendered, unless the inputs name a cache; kept by the worker's jobs.
    std::shared_ptr<ChapterCache> chapters_ = std::make_shared<ChapterCache>();
    Scheduler::TaskId renderWork_ = Scheduler::noTask;
    Scheduler::TaskId prepareWork_ = Scheduler::noTask;
    // Counts the texts handed to the worker; a result counts only for the newest.
    uint64_t submission_ = 0;
    std::unique_ptr<RenderWorker> worker_;
    std::shared_ptr<ScrollBridge> bridge_;
    bool syncInFlight_ = false;
    std::optional<double> lastTermination_;
    // Counts page loads, so an answer from an earlier page is told apart.
    uint64_t pageLoads_ = 0;
    std::optional<double> pendingLine_;
    // Where the two views are: the editor's newest position, or the page's once the editor
    // follows it. The page is brought there when it first shows the text after a load.
    std::optional<double> sharedLine_;
    // Since its load the page shows the text, and has been brought to the shared position.
    bool textShown_ = false;
    bool pageFollowed_ = false;
    // Held weakly by the page's completions.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace scrivlet
