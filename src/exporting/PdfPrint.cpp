#include "exporting/PdfPrint.h"

#include <memory>

#include <glib.h>

#include "export/BookFiles.h"
#include "preview/WebEngine.h"

namespace scrivlet::PdfPrint {

namespace {

constexpr const char* blank = "about:blank";

// One print: the view that holds the page, the file it becomes, and who is told. It holds itself
// until it is done: nothing else owns it.
struct Printing {
    std::shared_ptr<Printing> self;
    std::unique_ptr<EngineView> view;
    std::optional<BookFiles::Replacement> file;
    Done done;
    bool printing = false;
};

// Tells once, then lets the view go from the main loop, not from inside its own signal.
void finish(Printing& printing, std::optional<std::string> error) {
    if (!printing.self) {
        return;
    }
    if (!error && printing.file) {
        error = printing.file->commit();
    }
    printing.file.reset();
    printing.done(std::move(error));
    g_idle_add_once(
        +[](gpointer data) { delete static_cast<std::shared_ptr<Printing>*>(data); },
        new std::shared_ptr<Printing>(std::move(printing.self)));
}

} // namespace

void print(std::string page, const std::string& destination, Done done) {
    auto printing = std::make_shared<Printing>();
    printing->self = printing;
    printing->done = std::move(done);
    std::string error;
    printing->file = BookFiles::Replacement::begin(destination, error);
    WebEngine* engine = printing->file ? WebEngine::shared() : nullptr;
    if (!engine) {
        const std::string why = printing->file ? WebEngine::loadError() : error;
        // Told from the main loop, as every other outcome.
        g_idle_add_once(
            +[](gpointer data) {
                std::unique_ptr<std::pair<std::shared_ptr<Printing>, std::string>> failed(
                    static_cast<std::pair<std::shared_ptr<Printing>, std::string>*>(data));
                finish(*failed->first, failed->second);
            },
            new std::pair<std::shared_ptr<Printing>, std::string>(printing, why));
        return;
    }
    Printing* self = printing.get();
    EngineView::Events events;
    events.loadStarted = [] {};
    events.scrollReported = [](double) {};
    // The page is all there is: nothing else is loaded or opened.
    events.allowNavigation = [](bool linkClicked, const std::string& uri) {
        return !linkClicked && uri == blank;
    };
    events.processTerminated = [self] { finish(*self, "the web engine stopped while printing"); };
    events.loadFinished = [self] {
        if (self->printing) {
            return;
        }
        self->printing = true;
        self->view->printToPdf(self->file->temporary(),
                               [self](std::optional<std::string> error) { finish(*self, std::move(error)); });
    };
    printing->view = engine->makeView(std::move(events));
    printing->view->loadHTML(page, blank);
}

} // namespace scrivlet::PdfPrint
