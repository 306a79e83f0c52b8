// The web engine module: WebKitGTK behind the EngineView interface. It uses nothing of the
// application but the interface; what it needs from it comes in as functions.

#include <cstdlib>
#include <string_view>
#include <unordered_map>

#include <dlfcn.h>
#include <gio/gio.h>
#include <webkit/webkit.h>

#include "preview/WebEngine.h"

namespace scrivlet {

namespace {

// Bytes that take the text over without copying it; with its terminating zero when asked.
GBytes* bytesTaking(std::string text, bool withTerminatingZero) {
    // The string object itself moves to the heap, since a short text is stored inside the object
    // and its address must hold until the bytes are freed. "abc" gives 3 bytes, or 4 with the
    // terminating zero that c_str guarantees.
    auto* owned = new std::string(std::move(text));
    return g_bytes_new_with_free_func(
        owned->c_str(), owned->size() + (withTerminatingZero ? 1 : 0),
        +[](gpointer held) { delete static_cast<std::string*>(held); }, owned);
}

// Answers an mdlocal request through the function given to the engine; `data` points at the
// engine's own copy of it. A request without an address and one the function has no answer for
// both end as "not found".
void serveRequest(WebKitURISchemeRequest* request, gpointer data) {
    const auto& serve = *static_cast<WebEngine::Serve*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    auto response = uri ? serve(uri) : std::nullopt;
    if (!response) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "File does not exist");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // Read before the next line moves the bytes out of the response.
    const auto length = static_cast<gint64>(response->bytes.size());
    GBytes* bytes = bytesTaking(std::move(response->bytes), false);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, length);
    webkit_uri_scheme_response_set_content_type(answer, response->mimeType.c_str());
    webkit_uri_scheme_request_finish_with_response(request, answer);
    // The request, the answer and the stream hold what they need of one another, so the references
    // made here are released.
    g_object_unref(answer);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// The pages loaded from their own addresses (loadPage), until the engine asks for them. Main
// thread only.
std::unordered_map<std::string, GBytes*>& waitingPages() {
    static auto* pages = new std::unordered_map<std::string, GBytes*>();
    return *pages;
}

// Hands a page over once, as a stream the engine reads in slices.
void servePage(WebKitURISchemeRequest* request, gpointer) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const auto found = uri ? waitingPages().find(uri) : waitingPages().end();
    if (found == waitingPages().end()) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "No such page");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    GBytes* bytes = found->second;
    waitingPages().erase(found);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_content_type(answer, "text/html");
    webkit_uri_scheme_request_finish_with_response(request, answer);
    g_object_unref(answer);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// Set once the web process has answered that no page extension handles calls.
bool pageExtensionMissing = false;

// What is needed to repeat a call when no page extension took its message. It holds a reference to
// `argument`, which callAnswered releases.
struct PendingCall {
    std::string body;
    std::string name;
    GVariant* argument;
};

// Runs body as a function of name in the page, handing the argument over as a script value.
void callInPage(WebKitWebView* view, const std::string& body, const std::string& name, GVariant* argument) {
    GVariantBuilder arguments;
    // The dictionary's key becomes the name under which the body sees the argument.
    g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&arguments, "{sv}", name.c_str(), argument);
    webkit_web_view_call_async_javascript_function(view, body.c_str(), static_cast<gssize>(body.size()),
                                                   g_variant_builder_end(&arguments), nullptr, nullptr, nullptr, nullptr,
                                                   nullptr);
}

// Ends a call sent as a message. It works from the source object and the PendingCall alone, so it
// does not depend on the WebKitView that sent the message still being there.
void callAnswered(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
    GError* error = nullptr;
    WebKitUserMessage* answer = webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (answer) {
        // The reply carries nothing of use; its arrival means the extension handled the message.
        g_object_unref(answer);
    } else if (g_error_matches(error, WEBKIT_USER_MESSAGE_ERROR, WEBKIT_USER_MESSAGE_UNHANDLED_MESSAGE)) {
        // Several calls may be under way before the first answer comes. Each is repeated directly,
        // but the warning appears once. Other errors, such as a page process that ended, drop the
        // call.
        if (!pageExtensionMissing) {
            pageExtensionMissing = true;
            g_warning("scrivlet: the preview's page extension is not loaded; the page is called directly");
        }
        callInPage(WEBKIT_WEB_VIEW(source), call->body, call->name, call->argument);
    }
    g_clear_error(&error);
    g_variant_unref(call->argument);
}

class WebKitView final : public EngineView {
public:
    explicit WebKitView(Events events) : events_(std::move(events)) {
        WebKitUserContentManager* contents = webkit_user_content_manager_new();
        // The name registered here must match the detail of the signal below, or no message
        // arrives.
        webkit_user_content_manager_register_script_message_handler(contents, "scroll", nullptr);
        g_signal_connect(contents, "script-message-received::scroll",
                         G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, gpointer self) {
                             if (value && jsc_value_is_number(value)) {
                                 static_cast<WebKitView*>(self)->events_.scrollReported(jsc_value_to_double(value));
                             }
                         }),
                         this);
        // The content manager can be given only at construction, hence g_object_new. The view
        // keeps its own reference to it.
        view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", contents, nullptr));
        g_object_unref(contents);
        // A new widget's reference is floating. Sinking it makes this object an owner, so the
        // widget survives being taken out of its container.
        g_object_ref_sink(view_);
        // A clear background lets what lies behind the widget show until the page paints its own.
        const GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(view_, &clear);
        WebKitSettings* settings = webkit_web_view_get_settings(view_);
        webkit_settings_set_enable_developer_extras(settings, FALSE);
        webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
        // Where GTK draws with cairo (no graphics processor: the app chose it before the first
        // window, or the user did), the page is drawn without OpenGL too. Composited through a
        // software OpenGL it took twice the web process's time per update and 50 MB more.
        if (const char* renderer = std::getenv("GSK_RENDERER"); renderer && std::string_view(renderer) == "cairo") {
            webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        }
        g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                             auto& events = static_cast<WebKitView*>(self)->events_;
                             // The stages between start and finish are ignored. A load that fails
                             // also ends with WEBKIT_LOAD_FINISHED.
                             if (event == WEBKIT_LOAD_STARTED) {
                                 events.loadStarted();
                             } else if (event == WEBKIT_LOAD_FINISHED) {
                                 events.loadFinished();
                             }
                         }),
                         this);
        g_signal_connect(view_, "web-process-terminated",
                         G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
                             static_cast<WebKitView*>(self)->events_.processTerminated();
                         }),
                         this);
        g_signal_connect(view_, "decide-policy", G_CALLBACK(decidePolicy), this);
    }

    ~WebKitView() override {
        forgetPage();
        g_signal_handlers_disconnect_by_data(view_, this);
        WebKitUserContentManager* contents = webkit_web_view_get_user_content_manager(view_);
        g_signal_handlers_disconnect_by_data(contents, this);
        webkit_user_content_manager_unregister_script_message_handler(contents, "scroll", nullptr);
        g_object_unref(view_);
    }

    GtkWidget* widget() override { return GTK_WIDGET(view_); }

    void loadHTML(std::string html, const std::string& baseURI) override {
        // As bytes, the page is handed on as it is; as a string, it was copied and converted to
        // UTF-16 on the main thread (a tenth of a second for a book).
        if (html.empty()) {
            // Empty text takes the string call, since webkit_web_view_load_bytes does not accept
            // empty data.
            webkit_web_view_load_html(view_, "", baseURI.c_str());
            return;
        }
        // No terminating zero here, as it would count as part of the document.
        GBytes* bytes = bytesTaking(std::move(html), false);
        webkit_web_view_load_bytes(view_, bytes, "text/html", "UTF-8", baseURI.c_str());
        g_bytes_unref(bytes);
    }

    void loadPage(std::string html) override {
        forgetPage();
        static unsigned serial = 0;
        // One host for all of them: the engine keeps a view's pages in one web process.
        page_ = std::string(pageScheme) + "://page/" + std::to_string(++serial);
        waitingPages()[page_] = bytesTaking(std::move(html), false);
        webkit_web_view_load_uri(view_, page_.c_str());
    }

    void evaluateScript(const std::string& script, Completion completion) override {
        // Without a completion no callback is passed, and a failing script goes unnoticed.
        if (!completion) {
            webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                                nullptr, nullptr, nullptr);
            return;
        }
        webkit_web_view_evaluate_javascript(
            view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
            +[](GObject* source, GAsyncResult* result, gpointer data) {
                // The completion was put on the heap for the wait; this takes it back and frees it
                // after the call.
                std::unique_ptr<Completion> done(static_cast<Completion*>(data));
                JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
                std::optional<std::string> text;
                // A failed script gives a null value, and undefined and null count as no result.
                // The script "1 + 2" gives "3", while an empty string gives an empty text, not
                // none.
                if (value && !jsc_value_is_undefined(value) && !jsc_value_is_null(value)) {
                    char* string = jsc_value_to_string(value);
                    text = string;
                    g_free(string);
                }
                if (value) {
                    g_object_unref(value);
                }
                (*done)(std::move(text));
            },
            new Completion(std::move(completion)));
    }

    void callFunction(const std::string& body, const std::string& name, std::string argument) override {
        // The argument travels as it is, with its terminating zero, and is never copied here.
        GBytes* bytes = bytesTaking(std::move(argument), true);
        // A GVariant string includes its terminating zero, so "ab" takes 3 bytes. TRUE skips
        // GVariant's own check of the data, so the caller must pass valid UTF-8 without a zero
        // byte inside. The reference is sunk because the value is used by both the message and the
        // fallback.
        GVariant* value = g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE_STRING, bytes, TRUE));
        g_bytes_unref(bytes);
        // Once one call has found no extension, later ones skip the message and its round trip.
        if (pageExtensionMissing) {
            callInPage(view_, body, name, value);
            g_variant_unref(value);
            return;
        }
        // The page extension makes the call. Should it not be there, the page is called directly.
        GVariant* parts[] = {g_variant_new_string(body.c_str()), g_variant_new_string(name.c_str()), value};
        // Takes over the reference to `value`; the tuple adds one of its own. Body and name are
        // copied because the caller's strings may be gone when the answer comes.
        auto* call = new PendingCall{body, name, value};
        webkit_web_view_send_message_to_page(view_, webkit_user_message_new("call", g_variant_new_tuple(parts, 3)), nullptr,
                                             callAnswered, call);
    }

    // Starts the print and returns. `done` runs before the return when the path cannot become an
    // address, otherwise from the "finished" signal.
    void printToPdf(const std::string& path, std::function<void(std::optional<std::string> error)> done) override {
        GError* error = nullptr;
        // Fails for a path that is not absolute, for one.
        gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
        if (!uri) {
            std::string why = error->message;
            g_error_free(error);
            done(why);
            return;
        }
        // GTK's "file" print backend writes the PDF; the printer is named by its setting.
        GtkPrintSettings* settings = gtk_print_settings_new();
        gtk_print_settings_set_printer(settings, "Print to File");
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
        g_free(uri);
        GtkPageSetup* setup = gtk_page_setup_new();
        // A null name picks the default paper of the locale. On A4, 210 by 297 mm, the margins
        // below leave 174 by 257 mm for the text.
        GtkPaperSize* paper = gtk_paper_size_new(nullptr);
        gtk_page_setup_set_paper_size(setup, paper);
        gtk_paper_size_free(paper);
        // A book's margins, rather than the printer's least.
        gtk_page_setup_set_top_margin(setup, 20, GTK_UNIT_MM);
        gtk_page_setup_set_bottom_margin(setup, 20, GTK_UNIT_MM);
        gtk_page_setup_set_left_margin(setup, 18, GTK_UNIT_MM);
        gtk_page_setup_set_right_margin(setup, 18, GTK_UNIT_MM);
        WebKitPrintOperation* operation = webkit_print_operation_new(view_);
        webkit_print_operation_set_print_settings(operation, settings);
        webkit_print_operation_set_page_setup(operation, setup);
        g_object_unref(settings);
        g_object_unref(setup);
        // State the two signal handlers share: "failed" notes the reason, and "finished" reports
        // it and frees the state. `done` is called from one of them alone, so a failure is not
        // reported twice.
        struct Printing {
            std::function<void(std::optional<std::string>)> done;
            std::optional<std::string> error;
        };
        auto* printing = new Printing{std::move(done), std::nullopt};
        g_signal_connect(operation, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* failure, gpointer data) {
                             // Copied into a string, as the error belongs to the signal's sender.
                             static_cast<Printing*>(data)->error = failure ? failure->message : "printing failed";
                         }),
                         printing);
        // "finished" follows "failed" too, and ends the operation.
        g_signal_connect(operation, "finished", G_CALLBACK(+[](WebKitPrintOperation* finished, gpointer data) {
                             std::unique_ptr<Printing> printing(static_cast<Printing*>(data));
                             // Releases the reference from webkit_print_operation_new, which
                             // nothing else holds on to here. GLib keeps the object alive until
                             // the signal has been handled.
                             g_object_unref(finished);
                             printing->done(printing->error);
                         }),
                         printing);
        webkit_print_operation_print(operation);
    }

private:
    // Puts navigations and requests for new windows to `allowNavigation` and carries out the
    // answer at once.
    static gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self) {
        // This test must come before the cast below, because a response decision is not a
        // navigation decision.
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            return FALSE; // the default: show what was allowed to load
        }
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
        const bool linkClicked =
            webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
        // New windows never open; a link that asks for one is handled like any other click.
        const bool allow = static_cast<WebKitView*>(self)->events_.allowNavigation(linkClicked, uri ? uri : "") &&
                           type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION;
        // The callback is asked before the type is tested, so a click on a link that wants a new
        // window still reaches it. Even if it says yes, that request is ignored here.
        if (allow) {
            webkit_policy_decision_use(decision);
        } else {
            webkit_policy_decision_ignore(decision);
        }
        // TRUE tells WebKit that the decision has been made, so its default handling does not run.
        return TRUE;
    }

    // A page this view loaded that the engine has not asked for yet is let go.
    void forgetPage() {
        if (const auto found = waitingPages().find(page_); found != waitingPages().end()) {
            g_bytes_unref(found->second);
            waitingPages().erase(found);
        }
    }

    Events events_;
    WebKitWebView* view_ = nullptr;
    // The address of the page last loaded with loadPage.
    std::string page_;
};

// The page extension sits in the folder "page" beside this module.
std::string pageExtensionDirectory() {
    // Looks up which loaded file contains serveRequest, a function of this module, to learn where
    // the module lies. A module at /opt/app/engine.so gives /opt/app/page. If the lookup fails,
    // the folder is taken relative to the working directory.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&serveRequest), &info) == 0 || !info.dli_fname) {
        return "page";
    }
    gchar* folder = g_path_get_dirname(info.dli_fname);
    std::string path = std::string(folder) + "/page";
    g_free(folder);
    return path;
}

class WebKitEngine final : public WebEngine {
public:
    explicit WebKitEngine(Serve serve) : serve_(std::move(serve)) {
        WebKitWebContext* context = webkit_web_context_get_default();
        webkit_web_context_set_web_process_extensions_directory(context, pageExtensionDirectory().c_str());
        webkit_web_context_register_uri_scheme(context, "mdlocal", serveRequest, &serve_, nullptr);
        webkit_web_context_register_uri_scheme(context, EngineView::pageScheme, servePage, nullptr, nullptr);
    }

    std::unique_ptr<EngineView> makeView(EngineView::Events events) override {
        return std::make_unique<WebKitView>(std::move(events));
    }

private:
    // The context keeps a pointer to this member, so the engine must stay at its address for as
    // long as requests can come.
    Serve serve_;
};

} // namespace

} // namespace scrivlet

// C linkage keeps the name plain for dlsym, and default visibility exports it even when the
// module's other symbols are hidden.
extern "C" __attribute__((visibility("default"))) scrivlet::WebEngine*
scrivlet_make_web_engine(int interfaceVersion, scrivlet::WebEngine::Serve serve) {
    // Compared before anything else is made, so a mismatch leaves WebKit's context untouched. The
    // caller takes null as a module of another version.
    if (interfaceVersion != scrivlet::WebEngine::interfaceVersion) {
        return nullptr;
    }
    // Ownership passes to the caller, which must keep the engine alive while the context can still
    // call into it.
    return new scrivlet::WebKitEngine(std::move(serve));
}
