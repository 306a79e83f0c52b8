// Runs in the web process. Calls a function of the page with one string argument on the
// application's behalf: the message "call" carries (body, name, argument), and the page runs
// `body` as a function of `name`. The argument arrives as data over the engine's message channel;
// the application's process never turns it into script or into a script value.

#include <webkit/webkit-web-process-extension.h>

namespace {

constexpr const char* contextKey = "scrivlet-main-context";

// The main frame's script context, kept on its page each time a document gets a fresh window.
void windowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
    if (webkit_frame_is_main_frame(frame)) {
        g_object_set_data_full(G_OBJECT(page), contextKey, webkit_frame_get_js_context_for_script_world(frame, world),
                               g_object_unref);
    }
}

gboolean userMessageReceived(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
    if (g_strcmp0(webkit_user_message_get_name(message), "call") != 0) {
        return FALSE;
    }
    GVariant* parameters = webkit_user_message_get_parameters(message);
    auto* context = static_cast<JSCContext*>(g_object_get_data(G_OBJECT(page), contextKey));
    if (!context || !parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)"))) {
        webkit_user_message_send_reply(message, webkit_user_message_new("called", nullptr));
        return TRUE;
    }
    const char* body = nullptr;
    const char* name = nullptr;
    const char* argument = nullptr;
    g_variant_get(parameters, "(&s&s&s)", &body, &name, &argument);
    gchar* source = g_strconcat("(function (", name, ") { ", body, " })", nullptr);
    JSCValue* function = jsc_context_evaluate(context, source, -1);
    g_free(source);
    if (function && jsc_value_is_function(function)) {
        JSCValue* result = jsc_value_function_call(function, G_TYPE_STRING, argument, G_TYPE_NONE);
        g_clear_object(&result);
    }
    g_clear_object(&function);
    // Errors in the page are not reported back, as with any script run without a completion.
    jsc_context_clear_exception(context);
    webkit_user_message_send_reply(message, webkit_user_message_new("called", nullptr));
    return TRUE;
}

void pageCreated(WebKitWebProcessExtension*, WebKitWebPage* page, gpointer) {
    g_signal_connect(page, "user-message-received", G_CALLBACK(userMessageReceived), nullptr);
}

} // namespace

extern "C" G_MODULE_EXPORT void webkit_web_process_extension_initialize(WebKitWebProcessExtension* extension) {
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(windowObjectCleared), nullptr);
    g_signal_connect(extension, "page-created", G_CALLBACK(pageCreated), nullptr);
}
