#include "preview/PreviewModel.h"

#include <cmath>

#include <glib.h>

#include "preview/LinkPolicy.h"
#include "preview/PageRender.h"
#include "preview/PreviewTemplate.h"
#include "preview/ScriptString.h"
#include "rendering/MarkdownRenderer.h"
#include "rendering/ParseArena.h"
#include "util/Allocator.h"
#include "util/Decimal.h"
#include "util/LocalAddress.h"
#include "util/Paths.h"

namespace scrivlet {

namespace {

struct ParsedLink {
    std::string scheme;
    std::string path;                    // decoded
    std::optional<std::string> fragment; // as written, still encoded
};

std::optional<ParsedLink> parseLink(const std::string& uri) {
    GUri* parsed =
        g_uri_parse(uri.c_str(), static_cast<GUriFlags>(G_URI_FLAGS_ENCODED_PATH | G_URI_FLAGS_ENCODED_FRAGMENT), nullptr);
    if (!parsed) {
        return std::nullopt;
    }
    ParsedLink link;
    link.scheme = g_uri_get_scheme(parsed);
    if (const char* path = g_uri_get_path(parsed)) {
        gchar* decoded = g_uri_unescape_string(path, nullptr);
        link.path = decoded ? decoded : path;
        g_free(decoded);
    }
    if (const char* fragment = g_uri_get_fragment(parsed)) {
        link.fragment = fragment;
    }
    g_uri_unref(parsed);
    return link;
}

// What tells one book's page from another's: its chapters and their places.
std::string bookKey(const std::optional<Book>& book) {
    std::string key;
    if (book) {
        for (const BookChapter& chapter : book->chapters) {
            key += chapter.entry + '\n' + chapter.path + '\n' + std::to_string(static_cast<int>(chapter.matter)) + '\n';
        }
    }
    return key;
}

// The book's page with `open` as its open chapter, or none when that is not one of its chapters.
std::optional<RenderedPage> renderBook(ChapterCache& cache, const Book& book, OpenChapter open, bool keepLineBreaks) {
    ChapterCache::Chapters chapters =
        cache.chapters(book, std::move(open), keepLineBreaks, MarkdownRenderer::LocalAddresses::mdlocal);
    if (!chapters.open) {
        return std::nullopt;
    }
    return bookPage(chapters);
}

} // namespace

PreviewModel::PreviewModel(WebView& web, Scheduler& scheduler, std::unique_ptr<RenderWorker> worker)
    : web_(web), scheduler_(scheduler), worker_(std::move(worker)) {}

PreviewModel::~PreviewModel() {
    documentChanges_.disconnect();
    scheduler_.cancel(renderWork_);
    scheduler_.cancel(prepareWork_);
}

std::string PreviewModel::styleKey(const PreviewInputs& inputs) {
    return std::string(rawValue(inputs.theme)) + "-" + std::string(rawValue(inputs.family)) + "-" +
           util::shortestDecimal(inputs.fontSize) + "-" + std::string(rawValue(inputs.lineWidth));
}

void PreviewModel::setInputs(PreviewInputs inputs) {
    if (!inputs_ || inputs_->document != inputs.document) {
        documentChanges_.disconnect();
        if (inputs.document) {
            documentChanges_ = inputs.document->signalTextChanged().connect([this] { update(false); });
        }
    }
    inputs_ = std::move(inputs);
    update(false);
}

void PreviewModel::update(bool force) {
    if (!inputs_ || !inputs_->document) {
        return;
    }
    const std::string key = styleKey(*inputs_);
    const std::string folder = util::parentPath(inputs_->document->path());
    if (force || loadedDirectory_ != folder || loadedStyleKey_ != key) {
        loadedDirectory_ = folder;
        loadedStyleKey_ = key;
        pageReady_ = false;
        pageDidStartLoading();
        forgetSubmitted();
        loadedBaseURI_ = LocalAddress::baseURL(folder);
        expectingOwnLoad_ = true;
        web_.loadHTML(PreviewTemplate::page(inputs_->theme, inputs_->family, inputs_->fontSize, points(inputs_->lineWidth)),
                      loadedBaseURI_);
    }
    if (inputs_->keepLineBreaks != lastBreaks_) {
        lastBreaks_ = inputs_->keepLineBreaks;
        forgetSubmitted();
    }
    if (std::string book = bookKey(inputs_->book); book != lastBook_) {
        lastBook_ = std::move(book);
        forgetSubmitted();
    }
    // The text is read once typing pauses: reading it takes the editor's whole text, which every
    // keystroke would otherwise pay for. The page shows a change 0.15 s after the last one; the
    // render itself starts after a shorter pause, so its page is ready by then.
    showWhenReady_ = false;
    scheduler_.cancel(renderWork_);
    scheduler_.cancel(prepareWork_);
    if (submittedText_) {
        prepareWork_ =
            scheduler_.schedule(prepareDelay, [this, folder, plain = inputs_->plainText, breaks = inputs_->keepLineBreaks] {
                prepareWork_ = Scheduler::noTask;
                submitIfChanged(folder, plain, breaks);
            });
    }
    renderWork_ = scheduler_.schedule(submittedText_ ? renderDelay : 0,
                                      [this, folder, plain = inputs_->plainText, breaks = inputs_->keepLineBreaks] {
                                          renderWork_ = Scheduler::noTask;
                                          submitIfChanged(folder, plain, breaks);
                                          showWhenReady_ = true;
                                          if (ready_) {
                                              resultShown_ = true;
                                              RenderedPage page = std::move(*ready_);
                                              ready_.reset();
                                              push(std::move(page));
                                          }
                                      });
}

void PreviewModel::forgetSubmitted() {
    submittedText_.reset();
    ready_.reset();
    ++submission_;
}

void PreviewModel::submitIfChanged(const std::optional<std::string>& folder, bool plainText, bool keepLineBreaks) {
    const std::string& text = inputs_->document->text();
    if (submittedText_ && *submittedText_ == text) {
        return; // rendered or under way; shown already, or shown once it is ready
    }
    // One copy of the text, shared by the comparison with the next one and the render under way.
    submittedText_ = std::make_shared<const std::string>(text);
    resultShown_ = false;
    ready_.reset();
    ++submission_;
    render(submittedText_, folder, plainText, keepLineBreaks);
}

void PreviewModel::render(std::shared_ptr<const std::string> text, const std::optional<std::string>& folder, bool plainText,
                          bool keepLineBreaks) {
    // The worker goes with this coordinator, and with it every result not yet handed over.
    // The update from the blocks the page shows now: unless the page changes before this result is
    // shown (a reload), it is the update it will need.
    std::optional<Book> book = plainText ? std::nullopt : inputs_->book;
    worker_->submit(
        [text = std::move(text), folder, plainText, keepLineBreaks, shown = shownBlocks_, source = shownSource_,
         book = std::move(book), cache = inputs_->chapters ? inputs_->chapters : chapters_,
         path = inputs_->document->path()]() mutable {
            if (plainText) {
                RenderedPage page;
                page.html = MarkdownRenderer::sourceHTML(*text);
                return page;
            }
            std::optional<RenderedPage> bookPage;
            if (book) {
                bookPage = renderBook(*cache, *book, {path, *text}, keepLineBreaks);
            }
            // Rendered from the page it will update: only the blocks around the change again.
            RenderedPage page =
                bookPage ? std::move(*bookPage) : renderPage(text, folder, keepLineBreaks, shown.get(), source.get());
            if (!page.blocks.empty()) {
                page.update = blockUpdate(shown ? *shown : std::vector<PageBlock>{}, page);
                page.updateFrom = shown;
            }
            return page;
        },
        [this, submission = submission_](RenderedPage page) {
            // Only the newest text's page is kept; it is shown once the pause is over.
            if (submission != submission_ || resultShown_) {
                return;
            }
            if (!showWhenReady_) {
                ready_ = std::move(page);
                return;
            }
            resultShown_ = true;
            push(std::move(page));
        });
}

void PreviewModel::push(RenderedPage page) {
    if (!pageReady_) {
        pending_ = std::move(page);
        return;
    }
    // The fragment goes to the page as an argument, so no script is ever made of manuscript text
    // (and a large fragment is not parsed as a script literal).
    if (page.blocks.empty()) {
        web_.callFunction("window.__render(html)", "html", std::move(page.html));
        shownBlocks_.reset();
        shownSource_.reset();
    } else {
        // Only the blocks that changed travel; the page keeps the others and its scroll position.
        std::string ops = page.update && page.updateFrom == shownBlocks_
                              ? std::move(*page.update)
                              : blockUpdate(shownBlocks_ ? *shownBlocks_ : std::vector<PageBlock>{}, page);
        web_.callFunction("window.__update(ops)", "ops", std::move(ops));
        shownBlocks_ = std::make_shared<const std::vector<PageBlock>>(std::move(page.blocks));
        shownSource_ = std::move(page.source);
    }
    if (!textShown_) {
        textShown_ = true;
        // A page loaded anew opens where the editor is.
        if (bridge_ && sharedLine_) {
            sync(*sharedLine_);
        } else {
            pageFollowed_ = true;
        }
    }
}

void PreviewModel::pageDidFinishLoading() {
    pageReady_ = true;
    if (pending_) {
        RenderedPage page = std::move(*pending_);
        pending_.reset();
        push(std::move(page));
    }
}

void PreviewModel::pageDidStartLoading() {
    ++pageLoads_;
    shownBlocks_.reset();
    shownSource_.reset();
    syncInFlight_ = false;
    pendingLine_.reset();
    textShown_ = false;
    pageFollowed_ = false;
}

void PreviewModel::webProcessTerminated() {
    pageReady_ = false;
    pageDidStartLoading();
    // The page is loaded again in a new process and shows the text as it is now. A page that
    // ends its process again within seconds is left blank: loading it once more would only loop.
    const double now = scheduler_.now();
    const bool again = lastTermination_ && now - *lastTermination_ < reloadAfterEndWithin;
    lastTermination_ = now;
    if (again) {
        g_warning("scrivlet: the preview's page process ended twice in a row; the preview stays blank");
        return;
    }
    update(true);
}

void PreviewModel::setScrollBridge(std::shared_ptr<ScrollBridge> bridge) {
    bridge_ = std::move(bridge);
    if (bridge_) {
        // Held weakly: a pane made later for another document installs its own.
        bridge_->onEditorScroll = [this, alive = std::weak_ptr<bool>(alive_)](double line) {
            if (alive.lock()) {
                sync(line);
            }
        };
    }
}

void PreviewModel::sync(double line) {
    if (!std::isfinite(line)) {
        return;
    }
    sharedLine_ = line;
    // A page still loading is not asked; it goes there once it shows the text.
    if (!pageReady_ || !textShown_) {
        return;
    }
    if (syncInFlight_) {
        pendingLine_ = line;
        return;
    }
    syncInFlight_ = true;
    web_.evaluateScript("window.__syncLine(" + util::fixedDecimal(line) + ")",
                        [this, alive = std::weak_ptr<bool>(alive_), load = pageLoads_] {
                            // A late answer from a page since replaced releases nothing.
                            if (!alive.lock() || load != pageLoads_) {
                                return;
                            }
                            syncInFlight_ = false;
                            pageFollowed_ = true;
                            if (pendingLine_) {
                                const double next = *pendingLine_;
                                pendingLine_.reset();
                                sync(next);
                            }
                        });
}

void PreviewModel::releaseMemory() {
    if (renderWork_ != Scheduler::noTask || prepareWork_ != Scheduler::noTask ||
        (submittedText_ && !resultShown_ && !ready_)) {
        return;
    }
    worker_->submit(
        [] {
            ParseArena::giveBack();
            util::releaseFreedMemory();
            return RenderedPage{};
        },
        [](RenderedPage) {});
}

void PreviewModel::pageScrolled(double line) {
    if (std::isfinite(line) && bridge_ && bridge_->onPreviewScroll && pageFollowed_) {
        sharedLine_ = line;
        bridge_->onPreviewScroll(line);
    }
}

bool PreviewModel::decideNavigation(const Navigation& navigation) {
    if (!navigation.linkClicked) {
        // Only the page this pane loaded itself; a meta refresh, a frame or a script in the
        // manuscript's raw HTML goes nowhere.
        if (expectingOwnLoad_ && navigation.uri == loadedBaseURI_) {
            expectingOwnLoad_ = false;
            return true;
        }
        return false;
    }
    if (navigation.uri.empty()) {
        return false;
    }
    const auto link = parseLink(navigation.uri);
    if (!link) {
        return false;
    }
    const std::optional<std::string> file = link->scheme == LocalAddress::scheme ? std::optional(link->path) : std::nullopt;
    if (link->fragment && file) {
        const std::string_view name = util::lastComponent(*file);
        if (file->ends_with("/") || name.find('.') == std::string_view::npos) {
            scrollToAnchor(*link->fragment);
            return false;
        }
    }
    if (!file) {
        openElsewhere(navigation.uri);
        return false;
    }
    if (!inputs_ || !inputs_->onOpenFile || !inputs_->onOpenFile(*file)) {
        gchar* uri = g_filename_to_uri(file->c_str(), nullptr, nullptr);
        if (uri) {
            openElsewhere(uri);
            g_free(uri);
        }
    }
    return false;
}

void PreviewModel::openElsewhere(const std::string& uri) {
    if (LinkPolicy::opensDirectly(uri)) {
        web_.openWithSystem(uri);
    } else {
        web_.askToOpenWithSystem(uri);
    }
}

void PreviewModel::scrollToAnchor(std::string fragment) {
    std::erase(fragment, '\'');
    web_.evaluateScript("window.__showAnchor(decodeURIComponent(" + javaScriptString(fragment) + "))");
}

} // namespace scrivlet
