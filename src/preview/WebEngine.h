#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "preview/LocalFileSchemeHandler.h"

typedef struct _GtkWidget GtkWidget;

namespace scrivlet {

// One web view of the web engine. Main thread only.
class EngineView {
public:
    // What the view reports back, on the main thread.
    struct Events {
        // A page load has started, or has finished.
        std::function<void()> loadStarted;
        std::function<void()> loadFinished;
        // The page's process ended (crashed or was killed).
        std::function<void()> processTerminated;
        // The page posted a number to the "scroll" message handler; other bodies are dropped.
        std::function<void(double)> scrollReported;
        // Whether to let a navigation the page attempts happen. Requests for new windows are
        // refused whatever the answer.
        std::function<bool(bool linkClicked, const std::string& uri)> allowNavigation;
    };
    // The result of a script as text, or none when it failed or gave nothing.
    using Completion = std::function<void(std::optional<std::string> result)>;

    virtual ~EngineView() = default;
    // The view's widget, owned by the view.
    virtual GtkWidget* widget() = 0;
    // Takes the page over: it is not converted on the way, though the engine copies it whole, twice,
    // in the turn that hands it to the web process.
    virtual void loadHTML(std::string html, const std::string& baseURI) = 0;
    // Takes over a page that needs nothing outside itself and loads it from an address of its own
    // (pageScheme), which the engine reads a slice at a time over turns of the main loop.
    virtual void loadPage(std::string html) = 0;
    static constexpr const char* pageScheme = "scrivlet-page";
    virtual void evaluateScript(const std::string& script, Completion completion) = 0;
    // Runs a function body in the page with one string argument under `name`, without waiting.
    // The argument reaches the web process as data, without a copy, and never becomes script or
    // a script value in this process.
    virtual void callFunction(const std::string& body, const std::string& name, std::string argument) = 0;
    // Prints the loaded page to a PDF file at `path`, without a dialog, on the paper of the
    // locale with a book's margins. `done` gets none once the file is written, else why it was not.
    virtual void printToPdf(const std::string& path, std::function<void(std::optional<std::string> error)> done) = 0;
};

// The web engine lives in a module of its own, loaded at run time, so the application decides how
// the engine's allocator works in its process before the engine starts (see prepareLoading).
class WebEngine {
public:
    // Answers a request for an mdlocal address; none is "not found".
    using Serve = std::function<std::optional<LocalFileSchemeHandler::Response>(const std::string& uri)>;
    // Bumped whenever this interface changes, so a stale module is refused rather than called.
    static constexpr int interfaceVersion = 5;

    virtual ~WebEngine() = default;
    // A view with the mdlocal scheme and the "scroll" message handler.
    virtual std::unique_ptr<EngineView> makeView(EngineView::Events events) = 0;

    // Call it before the program starts any thread. The module, loaded on first use (a writer who
    // never opens the preview never pays for the engine's libraries), then has the engine allocate
    // through the C library in this process, whose freed memory stays with the process: the
    // engine's own allocator hands large blocks back to the system at once, and refaulting them
    // made handing a whole book's preview to the page several times slower. The web process keeps
    // the engine's allocator.
    static void prepareLoading();
    // The engine, made on first use, loading the module; none when the module cannot be loaded,
    // which is logged once.
    static WebEngine* shared();
    // Why the module could not be loaded, for the window to say.
    static const std::string& loadError();
};

} // namespace scrivlet

// The module's entry point, "scrivlet_make_web_engine": the engine, or none when the module was
// built for another interface version.
using ScrivletMakeWebEngine = scrivlet::WebEngine* (*)(int interfaceVersion, scrivlet::WebEngine::Serve serve);
