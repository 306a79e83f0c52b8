#include "preview/PreviewPane.h"

#include <gio/gio.h>

namespace scrivlet {

PreviewPane::PreviewPane(WebEngine& engine, Scheduler& scheduler)
    : coordinator_(*this, scheduler, std::make_unique<ThreadRenderWorker>()) {
    EngineView::Events events;
    events.loadStarted = [this] { coordinator_.pageDidStartLoading(); };
    events.loadFinished = [this] { coordinator_.pageDidFinishLoading(); };
    events.processTerminated = [this] { coordinator_.webProcessTerminated(); };
    events.scrollReported = [this](double line) { coordinator_.pageScrolled(line); };
    events.allowNavigation = [this](bool linkClicked, const std::string& uri) {
        return coordinator_.decideNavigation({linkClicked, uri});
    };
    view_ = engine.makeView(std::move(events));
    widget_ = Glib::wrap(view_->widget());
    widget_->set_hexpand(true);
    widget_->set_vexpand(true);
}

PreviewPane::~PreviewPane() = default;

void PreviewPane::loadHTML(const std::string& html, const std::string& baseURI) { view_->loadHTML(html, baseURI); }

void PreviewPane::evaluateScript(const std::string& script) { view_->evaluateScript(script, nullptr); }

void PreviewPane::evaluateScript(const std::string& script, std::function<void()> done) {
    view_->evaluateScript(script, [done = std::move(done)](std::optional<std::string>) { done(); });
}

void PreviewPane::callFunction(const std::string& body, const std::string& name, std::string argument) {
    view_->callFunction(body, name, std::move(argument));
}

void PreviewPane::openWithSystem(const std::string& uri) {
    g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, nullptr, nullptr);
}

} // namespace scrivlet
