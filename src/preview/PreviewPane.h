#pragma once

#include <memory>

#include <gtkmm/widget.h>

#include "preview/PreviewModel.h"
#include "preview/WebEngine.h"
#include "preview/WebView.h"

namespace scrivlet {

// The preview pane: a view of the web engine with the mdlocal scheme and the "scroll" message
// handler, driven by a PreviewModel.
class PreviewPane final : public WebView {
public:
    PreviewPane(WebEngine& engine, Scheduler& scheduler);
    ~PreviewPane() override;
    PreviewPane(const PreviewPane&) = delete;
    PreviewPane& operator=(const PreviewPane&) = delete;

    Gtk::Widget& widget() { return *widget_; }
    EngineView& engineView() { return *view_; }
    PreviewModel& coordinator() { return coordinator_; }

    void loadHTML(const std::string& html, const std::string& baseURI) override;
    void evaluateScript(const std::string& script) override;
    void evaluateScript(const std::string& script, std::function<void()> done) override;
    void callFunction(const std::string& body, const std::string& name, std::string argument) override;
    void openWithSystem(const std::string& uri) override;
    void askToOpenWithSystem(const std::string& uri) override;

private:
    PreviewModel coordinator_;
    std::unique_ptr<EngineView> view_;
    Gtk::Widget* widget_ = nullptr;
};

} // namespace scrivlet
