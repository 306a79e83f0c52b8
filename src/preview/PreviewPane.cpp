/*
 * Connects the preview's coordinator to a web engine view, in both directions. What the view
 * reports (loads, an ended process, scrolling, navigations) goes to the coordinator, which answers
 * through the WebView calls implemented here. Page calls are forwarded to the view, while links
 * leaving the app go to the desktop through GIO, either at once or after a dialog.
 */
#include "preview/PreviewPane.h"

#include <adwaita.h>
#include <gio/gio.h>

#include "preview/LinkPolicy.h"

namespace scrivlet {

// The coordinator gets `*this` before the view exists, which works because its constructor only
// stores the reference. Being declared before `view_`, it is also destroyed after it, so the
// view's callbacks never outlive their target.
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

// The script's result is dropped, but `done` runs even without one: the coordinator's sync() holds
// back further positions until it is called.
void PreviewPane::evaluateScript(const std::string& script, std::function<void()> done) {
    view_->evaluateScript(script, [done = std::move(done)](std::optional<std::string>) { done(); });
}

void PreviewPane::callFunction(const std::string& body, const std::string& name, std::string argument) {
    view_->callFunction(body, name, std::move(argument));
}

void PreviewPane::openWithSystem(const std::string& uri) {
    g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, nullptr, nullptr);
}

namespace {

// The name of the program the desktop would open `uri` with; empty when there is none.
std::string programFor(const std::string& uri) {
    GAppInfo* app = nullptr;
    if (gchar* scheme = g_uri_parse_scheme(uri.c_str())) {
        // A file's program depends on the file itself, any other link's on its scheme alone.
        // Schemes ignore letter case, so "FILE:" counts as a file too.
        if (g_ascii_strcasecmp(scheme, "file") == 0) {
            GFile* file = g_file_new_for_uri(uri.c_str());
            app = g_file_query_default_handler(file, nullptr, nullptr);
            g_object_unref(file);
        } else {
            app = g_app_info_get_default_for_uri_scheme(scheme);
        }
        g_free(scheme);
    }
    // The display name belongs to `app`, so it is copied before the reference is released.
    std::string name = app ? g_app_info_get_display_name(app) : "";
    if (app) {
        g_object_unref(app);
    }
    return name;
}

} // namespace

void PreviewPane::askToOpenWithSystem(const std::string& uri) {
    const LinkPolicy::Question question = LinkPolicy::question(uri, programFor(uri));
    auto* root = GTK_WINDOW(gtk_widget_get_root(widget_->gobj()));
    GtkWidget* dialog = adw_message_dialog_new(root, question.heading.c_str(), question.body.c_str());
    AdwMessageDialog* message = ADW_MESSAGE_DIALOG(dialog);
    adw_message_dialog_add_response(message, "cancel", question.canOpen ? "_Cancel" : "_Close");
    adw_message_dialog_set_close_response(message, "cancel");
    // Enter and Escape both end in "cancel"; opening takes a deliberate choice.
    adw_message_dialog_set_default_response(message, "cancel");
    if (question.canOpen) {
        adw_message_dialog_add_response(message, "open", "_Open");
        // The handler runs after this method has returned, so it holds its own copy of the
        // address, freed along with the closure.
        g_signal_connect_data(
            dialog, "response::open", G_CALLBACK(+[](AdwMessageDialog*, const char*, gpointer held) {
                g_app_info_launch_default_for_uri_async(static_cast<const char*>(held), nullptr, nullptr, nullptr, nullptr);
            }),
            g_strdup(uri.c_str()), +[](gpointer held, GClosure*) { g_free(held); }, GConnectFlags(0));
    }
    gtk_window_present(GTK_WINDOW(dialog));
}

} // namespace scrivlet
