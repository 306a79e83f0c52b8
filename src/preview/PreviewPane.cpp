#include "preview/PreviewPane.h"

#include <gio/gio.h>
#include <webkit/webkit.h>

#include "preview/LocalFileSchemeHandler.h"

namespace scrivlet {

namespace {

void serveRequest(WebKitURISchemeRequest* request, gpointer) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    auto response = uri ? LocalFileSchemeHandler::serve(uri) : std::nullopt;
    if (!response) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "File does not exist");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    const auto length = static_cast<gint64>(response->bytes.size());
    GBytes* bytes = g_bytes_new(response->bytes.data(), response->bytes.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, length);
    webkit_uri_scheme_response_set_content_type(answer, response->mimeType.c_str());
    webkit_uri_scheme_request_finish_with_response(request, answer);
    g_object_unref(answer);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer self) {
    auto* pane = static_cast<PreviewPane*>(self);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        return FALSE; // the default: show what was allowed to load
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    PreviewCoordinator::Navigation navigation;
    navigation.linkClicked = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
    navigation.uri = uri ? uri : "";
    // New windows never open; a link that asks for one is handled like any other click.
    const bool allow = pane->coordinator().decideNavigation(navigation) && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION;
    if (allow) {
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);
    }
    return TRUE;
}

} // namespace

void PreviewPane::registerScheme() {
    static bool registered = false;
    if (!registered) {
        webkit_web_context_register_uri_scheme(webkit_web_context_get_default(), "mdlocal", serveRequest, nullptr,
                                               nullptr);
        registered = true;
    }
}

PreviewPane::PreviewPane(Scheduler& scheduler) : coordinator_(*this, scheduler) {
    registerScheme();
    WebKitUserContentManager* contents = webkit_user_content_manager_new();
    // Scroll reports are taken up by the scroll synchronisation; the handler exists so the
    // page's script finds it.
    webkit_user_content_manager_register_script_message_handler(contents, "scroll", nullptr);
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", contents, nullptr));
    g_object_unref(contents);
    g_object_ref_sink(view_);
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                         if (event == WEBKIT_LOAD_FINISHED) {
                             static_cast<PreviewPane*>(self)->coordinator().pageDidFinishLoading();
                         }
                     }),
                     this);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(decidePolicy), this);
    widget_ = Glib::wrap(GTK_WIDGET(view_));
    widget_->set_hexpand(true);
    widget_->set_vexpand(true);
}

PreviewPane::~PreviewPane() {
    g_signal_handlers_disconnect_by_data(view_, this);
    WebKitUserContentManager* contents = webkit_web_view_get_user_content_manager(view_);
    webkit_user_content_manager_unregister_script_message_handler(contents, "scroll", nullptr);
    g_object_unref(view_);
}

void PreviewPane::loadHTML(const std::string& html, const std::string& baseURI) {
    webkit_web_view_load_html(view_, html.c_str(), baseURI.c_str());
}

void PreviewPane::evaluateScript(const std::string& script) {
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

void PreviewPane::callFunction(const std::string& body, const std::string& name, const std::string& argument) {
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&arguments, "{sv}", name.c_str(), g_variant_new_string(argument.c_str()));
    webkit_web_view_call_async_javascript_function(view_, body.c_str(), static_cast<gssize>(body.size()),
                                                   g_variant_builder_end(&arguments), nullptr, nullptr, nullptr,
                                                   nullptr, nullptr);
}

void PreviewPane::openWithSystem(const std::string& uri) {
    g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, nullptr, nullptr);
}

} // namespace scrivlet
