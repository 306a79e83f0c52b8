#include "exporting/PdfPrint.h"

#include <memory>
#include <optional>
#include <set>
#include <thread>

#include <glib.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include "export/BookFiles.h"
#include "export/PdfPageNumbers.h"
#include "preview/WebEngine.h"

namespace scrivlet::PdfPrint {

namespace {

constexpr const char* blank = "about:blank";

// Only GTK's file backend is made while a print needs it, and the desktop's choice of backends is
// followed again after the last: the others look for printers (the CUPS one in turns of the main
// loop) and load their libraries the first time. Main thread only.
class FileBackendOnly final {
public:
    static std::shared_ptr<FileBackendOnly> hold() {
        static std::weak_ptr<FileBackendOnly> held;
        auto backend = held.lock();
        if (!backend) {
            backend = std::make_shared<FileBackendOnly>();
            held = backend;
        }
        return backend;
    }

    FileBackendOnly() {
        gchar* backends = nullptr;
        g_object_get(gtk_settings_get_default(), "gtk-print-backends", &backends, nullptr);
        changed_ = g_strcmp0(backends, "file") != 0;
        g_free(backends);
        if (changed_) {
            g_object_set(gtk_settings_get_default(), "gtk-print-backends", "file", nullptr);
        }
    }

    ~FileBackendOnly() {
        if (changed_) {
            gtk_settings_reset_property(gtk_settings_get_default(), "gtk-print-backends");
        }
    }

    FileBackendOnly(const FileBackendOnly&) = delete;
    FileBackendOnly& operator=(const FileBackendOnly&) = delete;

private:
    bool changed_ = false;
};

// GTK's file printer adds the file it printed to the recently used files, a while after the print
// (once GIO has looked the file's type up, and GTK has saved the list). The print's files are
// temporary: each is taken out again once it is there. (Turning the recent files off for the print
// instead has GTK save an empty list over the writer's.) A file GTK never adds, as when the desktop
// keeps no recent files, stays waiting. Main thread only.
void keepOutOfRecentFiles(const std::string& path) {
    static std::set<std::string>* waiting = nullptr;
    if (!waiting) {
        waiting = new std::set<std::string>();
        g_signal_connect(gtk_recent_manager_get_default(), "changed", G_CALLBACK(+[](GtkRecentManager* recent, gpointer) {
                             for (auto uri = waiting->begin(); uri != waiting->end();) {
                                 GtkRecentInfo* added = gtk_recent_manager_lookup_item(recent, uri->c_str(), nullptr);
                                 if (!added) {
                                     ++uri;
                                     continue;
                                 }
                                 gtk_recent_info_unref(added);
                                 gtk_recent_manager_remove_item(recent, uri->c_str(), nullptr);
                                 uri = waiting->erase(uri);
                             }
                         }),
                         nullptr);
    }
    // As the web engine names the file to GTK.
    if (gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr)) {
        waiting->insert(uri);
        g_free(uri);
    }
}

// One print: the view that holds the pages, the files the web engine prints them to, the file
// they become, and who is told. It holds itself until it is done: nothing else owns it.
struct Printing {
    std::shared_ptr<Printing> self;
    std::unique_ptr<EngineView> view;
    std::vector<Part> parts;
    // The part being printed.
    size_t part = 0;
    std::vector<BookFiles::Replacement> printed;
    std::optional<BookFiles::Replacement> file;
    FontFamily family = FontFamily::quattro;
    Done done;
    std::shared_ptr<FileBackendOnly> backend = FileBackendOnly::hold();
    bool printing = false;
    // The web engine's part is done: the numbering thread now writes the file.
    bool numbering = false;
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
    printing.printed.clear();
    // The desktop's printers are back by the time the print is reported done.
    printing.backend.reset();
    printing.done(std::move(error));
    g_idle_add_once(
        +[](gpointer data) { delete static_cast<std::shared_ptr<Printing>*>(data); },
        new std::shared_ptr<Printing>(std::move(printing.self)));
}

void tellFromMainLoop(std::shared_ptr<Printing> printing, std::optional<std::string> error) {
    using Told = std::pair<std::shared_ptr<Printing>, std::optional<std::string>>;
    g_idle_add_once(
        +[](gpointer data) {
            std::unique_ptr<Told> told(static_cast<Told*>(data));
            finish(*told->first, std::move(told->second));
        },
        new Told(std::move(printing), std::move(error)));
}

// The printed parts joined into the destination's temporary file, their pages numbered: a long
// book's thousands of pages take seconds, away from the main loop.
void number(Printing& printing) {
    std::vector<PdfPageNumbers::Part> parts;
    for (size_t i = 0; i < printing.parts.size(); ++i) {
        parts.push_back({printing.printed[i].temporary(), printing.parts[i].roman});
    }
    printing.numbering = true;
    // The thread hands its hold on the print back to the main loop: the view is let go there.
    std::thread([printing = printing.self, parts = std::move(parts), to = printing.file->temporary()]() mutable {
        auto error = PdfPageNumbers::write(parts, printing->family, to);
        tellFromMainLoop(std::move(printing), std::move(error));
    }).detach();
}

// A view made ahead of a print, its web process started, with the events it reports passed on
// to whichever print takes it.
struct ReadyView {
    std::unique_ptr<EngineView> view;
    std::shared_ptr<EngineView::Events> events;
    // Its empty page is loaded: a print that takes it is told of its own page only.
    bool loaded = false;
};

// Main thread only. Held until a print takes it.
std::optional<ReadyView>& readyView() {
    static auto* ready = new std::optional<ReadyView>();
    return *ready;
}

EngineView::Events passedOn(const std::shared_ptr<EngineView::Events>& to) {
    EngineView::Events events;
    events.loadStarted = [to] { to->loadStarted(); };
    events.loadFinished = [to] { to->loadFinished(); };
    events.processTerminated = [to] { to->processTerminated(); };
    events.scrollReported = [to](double position) { to->scrollReported(position); };
    events.allowNavigation = [to](bool linkClicked, const std::string& uri) {
        return to->allowNavigation(linkClicked, uri);
    };
    return events;
}

// The pages are all there is: nothing else is loaded or opened.
bool onlyThePages(bool linkClicked, const std::string& uri) {
    return !linkClicked && (uri == blank || uri.starts_with(std::string(EngineView::pageScheme) + ":"));
}

void makeReadyView() {
    WebEngine* engine = WebEngine::shared();
    if (!engine || readyView()) {
        return;
    }
    auto events = std::make_shared<EngineView::Events>();
    events->loadStarted = [] {};
    events->loadFinished = [] { readyView()->loaded = true; };
    // Let go from the main loop, not from inside the view's own signal.
    events->processTerminated = [] {
        g_idle_add_once(
            +[](gpointer) { readyView().reset(); }, nullptr);
    };
    events->scrollReported = [](double) {};
    events->allowNavigation = onlyThePages;
    readyView() = ReadyView{engine->makeView(passedOn(events)), events};
    readyView()->view->loadHTML({}, blank);
    // The web engine's print looks its printer up, which loads GTK's file backend the first time:
    // that is done here too, in a turn of its own.
    g_idle_add_once(
        +[](gpointer) {
            auto backend = FileBackendOnly::hold();
            gtk_enumerate_printers(
                +[](GtkPrinter*, gpointer) -> gboolean { return TRUE; }, nullptr, nullptr, FALSE);
        },
        nullptr);
}

} // namespace

void prepare() {
    if (readyView() || !WebEngine::shared()) {
        return;
    }
    // The view and its web process in a turn of their own, after the engine's start.
    g_idle_add_once(
        +[](gpointer) { makeReadyView(); }, nullptr);
}

bool prepared() { return readyView() && readyView()->loaded; }

void print(std::vector<Part> parts, FontFamily family, const std::string& destination, Done done) {
    auto printing = std::make_shared<Printing>();
    printing->self = printing;
    printing->parts = std::move(parts);
    printing->family = family;
    printing->done = std::move(done);
    std::string error;
    printing->file = BookFiles::Replacement::begin(destination, error);
    for (size_t i = 0; printing->file && i < printing->parts.size(); ++i) {
        auto printed = BookFiles::Replacement::begin(destination, error);
        if (!printed) {
            printing->file.reset();
            break;
        }
        keepOutOfRecentFiles(printed->temporary());
        printing->printed.push_back(std::move(*printed));
    }
    WebEngine* engine = printing->file ? WebEngine::shared() : nullptr;
    if (!engine || printing->parts.empty()) {
        // Told from the main loop, as every other outcome.
        tellFromMainLoop(printing, !printing->file ? error : !engine ? WebEngine::loadError() : "nothing to print");
        return;
    }
    Printing* self = printing.get();
    EngineView::Events events;
    events.loadStarted = [] {};
    events.scrollReported = [](double) {};
    events.allowNavigation = onlyThePages;
    events.processTerminated = [self] {
        if (!self->numbering) {
            finish(*self, "the web engine stopped while printing");
        }
    };
    events.loadFinished = [self] {
        if (self->printing) {
            return;
        }
        self->printing = true;
        self->view->printToPdf(self->printed[self->part].temporary(), [self](std::optional<std::string> error) {
            if (error) {
                finish(*self, std::move(error));
                return;
            }
            if (++self->part < self->parts.size()) {
                self->printing = false;
                self->view->loadPage(std::move(self->parts[self->part].page));
            } else {
                number(*self);
            }
        });
    };
    // The view made ahead, once its empty page is in: starting a web process holds the main loop.
    if (prepared()) {
        *readyView()->events = std::move(events);
        printing->view = std::move(readyView()->view);
    } else {
        printing->view = engine->makeView(std::move(events));
    }
    readyView().reset();
    printing->view->loadPage(std::move(printing->parts.front().page));
}

} // namespace scrivlet::PdfPrint
