/*
 * Drives a WebKit view from straight-line test code by turning its asynchronous signals and
 * callbacks into blocking calls. Each wait spins the main loop until a callback has set a flag or
 * result, and throws std::runtime_error on time-out. Frame waiting is built on script evaluation,
 * so it polls the page through the same path.
 */
#include "WebPage.h"

#include <stdexcept>

namespace scrivlet::test {

WebPage::WebPage() {
    WebKitUserContentManager* contents = webkit_user_content_manager_new();
    g_signal_connect(contents, "script-message-received::scroll",
                     G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, gpointer self) {
                         static_cast<WebPage*>(self)->scrollMessages.push_back(jsc_value_to_double(value));
                     }),
                     this);
    // The signal is connected first, so no message can arrive before there is a handler for it.
    webkit_user_content_manager_register_script_message_handler(contents, "scroll", nullptr);
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", contents, nullptr));
    // The view holds its own reference to the manager by now.
    g_object_unref(contents);
    g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                         if (event == WEBKIT_LOAD_FINISHED) {
                             static_cast<WebPage*>(self)->loaded_ = true;
                         }
                     }),
                     this);
    window_ = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window_), 800, 600);
    gtk_window_set_child(GTK_WINDOW(window_), GTK_WIDGET(view_));
    gtk_window_present(GTK_WINDOW(window_));
}

// The window took over the view's floating reference as its parent, so view_ needs no unref of its
// own.
WebPage::~WebPage() { gtk_window_destroy(GTK_WINDOW(window_)); }

void WebPage::load(const std::string& html, const std::string& baseURI) {
    // Cleared before the load starts, or the flag from an earlier page would end the wait at once.
    loaded_ = false;
    webkit_web_view_load_html(view_, html.c_str(), baseURI.c_str());
    if (!spinUntil([this] { return loaded_; })) {
        throw std::runtime_error("the page did not load");
    }
}

std::string WebPage::eval(const std::string& script) { return evaluate(view_, script); }

std::string evaluate(WebKitWebView* view, const std::string& script) {
    struct Call {
        bool done = false;
        std::string result;
        std::string error;
    } call;
    // The script has to be an expression, since it lands inside return (...). For 1 + 1 the result
    // is the text 2, and a string comes back with its JSON quotes. JSON.stringify gives undefined
    // for undefined, which the fallback turns into null.
    const std::string wrapped = "JSON.stringify((function () { return (" + script + "); })()) || 'null'";
    webkit_web_view_evaluate_javascript(
        view, wrapped.c_str(), -1, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            auto* c = static_cast<Call*>(data);
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
            if (value) {
                char* text = jsc_value_to_string(value);
                c->result = text;
                g_free(text);
                g_object_unref(value);
            } else {
                c->error = error ? error->message : "unknown error";
                g_clear_error(&error);
            }
            c->done = true;
        },
        &call);
    if (!spinUntil([&] { return call.done; })) {
        throw std::runtime_error("script did not finish: " + script);
    }
    if (!call.error.empty()) {
        throw std::runtime_error("script failed: " + call.error + " in " + script);
    }
    return call.result;
}

void WebPage::waitFrames(int frames) {
    // The script only starts the counting and returns 0 at once; the ticks run later, as frames
    // are drawn.
    eval("(function () { window.__frames = 0; function tick() { window.__frames++; if (window.__frames < " +
         std::to_string(frames) + ") requestAnimationFrame(tick); } requestAnimationFrame(tick); return 0; })()");
    const std::string want = std::to_string(frames);
    // The counter stops exactly at the wanted number, so testing for equality cannot miss it
    // between polls: with 2 frames it stays at 2.
    if (!spinUntil([&] { return eval("window.__frames") == want; })) {
        throw std::runtime_error("no animation frames");
    }
}

} // namespace scrivlet::test
