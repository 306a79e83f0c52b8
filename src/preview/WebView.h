#pragma once

#include <functional>
#include <string>

namespace scrivlet {

// The web engine under the preview, as the preview's logic sees it. Main thread only.
class WebView {
public:
    virtual ~WebView() = default;
    // Loads a page given as text; relative addresses resolve against `baseURI`. The end of the
    // load comes back as `PreviewModel::pageDidFinishLoading`.
    virtual void loadHTML(const std::string& html, const std::string& baseURI) = 0;
    // Runs script in the page without waiting for a result.
    virtual void evaluateScript(const std::string& script) = 0;
    // Runs script in the page; `done` is called once it has run, whether it worked or not. It may
    // never be called when the page reloads or its process ends first.
    virtual void evaluateScript(const std::string& script, std::function<void()> done) = 0;
    // Runs a function body in the page with one string argument under `name`, without waiting
    // for a result. The argument travels as data; it is never part of the script's text.
    virtual void callFunction(const std::string& body, const std::string& name, std::string argument) = 0;
    // Hands an address to the desktop (the default browser, the file's application).
    virtual void openWithSystem(const std::string& uri) = 0;
    // Asks the writer first, naming the program that would open the address (LinkPolicy's
    // question), and hands it to the desktop only when the writer agrees.
    virtual void askToOpenWithSystem(const std::string& uri) = 0;
};

} // namespace scrivlet
