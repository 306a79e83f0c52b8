#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "support/MainLoop.h"

namespace scrivlet::test {

// Runs the main loop until `done` holds or `seconds` pass; false on time-out.
inline bool spinUntil(const std::function<bool()>& done, double seconds = 20) { return spinMainLoopUntil(done, seconds); }

// Evaluates script in a web view and gives its result as JSON text ("null" when there is none).
std::string evaluate(WebKitWebView* view, const std::string& script);

// A real web view in a shown window, with the "scroll" message handler, for page tests.
class WebPage final {
public:
    WebPage();
    ~WebPage();
    WebPage(const WebPage&) = delete;
    WebPage& operator=(const WebPage&) = delete;

    // Loads a page and waits for it to finish.
    void load(const std::string& html, const std::string& baseURI);
    // Evaluates script in the page and gives its result as JSON text ("null" when there is none).
    std::string eval(const std::string& script);
    // Waits until the page has drawn `frames` more animation frames.
    void waitFrames(int frames = 2);

    // Numbers the page posted to the "scroll" handler, in order.
    std::vector<double> scrollMessages;
    WebKitWebView* view() const { return view_; }

private:
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    bool loaded_ = false;
};

} // namespace scrivlet::test
