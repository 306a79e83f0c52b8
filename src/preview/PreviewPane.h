#pragma once

#include <memory>

#include <gtkmm/widget.h>

#include "preview/PreviewCoordinator.h"
#include "preview/WebView.h"

typedef struct _WebKitWebView WebKitWebView;

namespace scrivlet {

// The preview pane: a WebKit web view with the mdlocal scheme and the "scroll" message handler,
// driven by a PreviewCoordinator.
class PreviewPane final : public WebView {
public:
    PreviewPane(Scheduler& scheduler);
    ~PreviewPane() override;
    PreviewPane(const PreviewPane&) = delete;
    PreviewPane& operator=(const PreviewPane&) = delete;

    Gtk::Widget& widget() { return *widget_; }
    WebKitWebView* view() const { return view_; }
    PreviewCoordinator& coordinator() { return coordinator_; }

    void loadHTML(const std::string& html, const std::string& baseURI) override;
    void evaluateScript(const std::string& script) override;
    void callFunction(const std::string& body, const std::string& name, const std::string& argument) override;
    void openWithSystem(const std::string& uri) override;

    // Makes the web engine serve mdlocal addresses; once per process.
    static void registerScheme();

private:
    WebKitWebView* view_ = nullptr;
    Gtk::Widget* widget_ = nullptr;
    PreviewCoordinator coordinator_;
};

} // namespace scrivlet
