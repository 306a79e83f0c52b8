/*
 * Downloads a document over https with libsoup's asynchronous calls and hands its body, or a
 * failure message, to a callback on the main loop. Each accepted fetch makes a heap-allocated
 * Request that goes from send to sent, then through redirect back to send, or through readMore and
 * read until the stream ends. The Request frees itself in end(), where its outcomes meet. The
 * fetcher holds only a plain pointer to the running one, and starting a fetch cancels the one
 * before it.
 */
#include "updates/SoupFeedFetcher.h"

#include <algorithm>

#include <libsoup/soup.h>

namespace scrivlet {
namespace {

constexpr auto uriFlags = static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS);

bool isHttps(GUri* uri) { return g_ascii_strcasecmp(g_uri_get_scheme(uri), "https") == 0; }

// The server's reason phrase as the message may show it (" Not Found"): short plain text, or
// nothing.
std::string shownReason(const char* reason) {
    constexpr size_t longest = 40;
    const std::string_view text = reason ? reason : "";
    // Control characters and bytes from 0x7F up fail this test whether char is signed or not. An
    // empty reason would pass it, hence the separate check that avoids a lone blank.
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c < 0x7F; });
    return !text.empty() && text.size() <= longest && plain ? " " + std::string(text) : std::string();
}

} // namespace

// State of one download, passed as user data to each asynchronous call. It must outlive the
// pending call, so nothing but end() deletes it, and members must not be touched after end() or
// fail().
struct SoupFeedFetcher::Request {
    SoupFeedFetcher* owner = nullptr;
    std::function<void(Result)> done;
    SoupSession* session = nullptr;
    GCancellable* cancellable = g_cancellable_new();
    SoupMessage* message = nullptr;
    GInputStream* stream = nullptr;
    std::string body;
    int redirects = 0;

    ~Request() {
        if (stream) {
            g_object_unref(stream);
        }
        if (message) {
            g_object_unref(message);
        }
        g_object_unref(cancellable);
        // Released without a null check: fetch sets the session before anything can end the
        // request.
        g_object_unref(session);
    }

    // Ends the request: tells the caller, unless it cancelled, and frees it.
    void end(Result result) {
        // The owner is null once cancelled. Clearing current_ before the callback lets the
        // callback start a new fetch without cancel() reaching a freed request.
        if (owner && owner->current_ == this) {
            owner->current_ = nullptr;
        }
        // Moved out because the delete destroys the member. The callback runs last, when neither
        // the request nor the fetcher is needed any more.
        auto callback = std::move(done);
        delete this;
        if (callback) {
            callback(std::move(result));
        }
    }
    void fail(std::string message) { end(Failure{std::move(message)}); }

    void send(GUri* uri) {
        if (message) {
            g_object_unref(message);
        }
        message = soup_message_new_from_uri("GET", uri);
        // Redirects are followed by hand, so that none leads away from https.
        soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
        soup_session_send_async(session, message, G_PRIORITY_DEFAULT, cancellable, &Request::sent, this);
    }

    static void sent(GObject* source, GAsyncResult* result, gpointer data) {
        auto* self = static_cast<Request*>(data);
        GError* error = nullptr;
        GInputStream* stream = soup_session_send_finish(SOUP_SESSION(source), result, &error);
        if (!stream) {
            std::string why = error->message;
            g_error_free(error);
            self->fail(why + ".");
            return;
        }
        self->stream = stream;
        const unsigned status = soup_message_get_status(self->message);
        // Takes in the whole 3xx range, so a 304 without a Location fails as an unusable redirect.
        // Of the other answers only 200 is read; a 404 gives "the update server answered 404 Not
        // Found."
        if (SOUP_STATUS_IS_REDIRECTION(status)) {
            self->redirect();
        } else if (status != SOUP_STATUS_OK) {
            self->fail("the update server answered " + std::to_string(status) +
                       shownReason(soup_message_get_reason_phrase(self->message)) + ".");
        } else {
            self->readMore();
        }
    }

    void redirect() {
        const char* location = soup_message_headers_get_one(soup_message_get_response_headers(message), "Location");
        // A relative Location is resolved against the current address before the scheme is
        // checked: "/b.xml" keeps the https of the page that sent it.
        GUri* next = location ? g_uri_parse_relative(soup_message_get_uri(message), location, uriFlags, nullptr) : nullptr;
        if (!next) {
            fail("the update server sent an unusable redirect.");
            return;
        }
        if (!isHttps(next)) {
            g_uri_unref(next);
            fail("the update server redirected to an address that is not https.");
            return;
        }
        // Counted over the whole request: exactly maxRedirects are followed, and the next one
        // fails.
        if (++redirects > maxRedirects) {
            g_uri_unref(next);
            fail("the update server redirected too often.");
            return;
        }
        g_object_unref(stream);
        // Keeps the destructor from releasing the old stream again if the next send fails before
        // it has a stream.
        stream = nullptr;
        send(next);
        g_uri_unref(next);
    }

    void readMore() {
        g_input_stream_read_bytes_async(stream, 16 * 1024, G_PRIORITY_DEFAULT, cancellable, &Request::read, this);
    }

    static void read(GObject* source, GAsyncResult* result, gpointer data) {
        auto* self = static_cast<Request*>(data);
        GError* error = nullptr;
        GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
        if (!bytes) {
            std::string why = error->message;
            g_error_free(error);
            self->fail(why + ".");
            return;
        }
        gsize size = 0;
        const auto* chunk = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        self->body.append(chunk ? chunk : "", size);
        g_bytes_unref(bytes);
        // Checked after appending, so the body can pass the limit by at most one chunk of 16 KiB
        // before the request fails; a body of exactly maxBytes is accepted.
        if (self->body.size() > maxBytes) {
            self->fail("the update information is too large.");
        } else if (size == 0) {
            // A read of no bytes is the end of the stream. end() takes its result by value, so the
            // body has left the request before the delete.
            self->end(std::move(self->body));
        } else {
            self->readMore();
        }
    }
};

SoupFeedFetcher::SoupFeedFetcher(std::optional<std::string> trustedAuthorities)
    : trustedAuthorities_(std::move(trustedAuthorities)) {}

// Cuts a running request loose, so that its later callbacks do not reach the destroyed fetcher.
SoupFeedFetcher::~SoupFeedFetcher() { cancel(); }

void SoupFeedFetcher::fetch(const std::string& address, std::function<void(Result)> done) {
    cancel();
    GUri* uri = g_uri_parse(address.c_str(), uriFlags, nullptr);
    if (!uri || !isHttps(uri)) {
        if (uri) {
            g_uri_unref(uri);
        }
        // Reported on the main loop like every other outcome.
        auto* held = new std::function<void()>([this, done = std::move(done), address] {
            // Cleared before `done` runs, since `done` may call fetch, which can store a new id
            // here, and the present source goes away by itself.
            refusal_ = 0;
            done(Failure{"the update address must start with https:// (" + address + ")."});
        });
        // The last function frees the held closure both after it has run and when cancel() removes
        // the source first.
        refusal_ = g_idle_add_full(
            G_PRIORITY_DEFAULT,
            +[](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            held, +[](gpointer data) { delete static_cast<std::function<void()>*>(data); });
        return;
    }
    auto* request = new Request;
    request->owner = this;
    request->done = std::move(done);
    // The timeout limits the wait on a socket operation, not the download as a whole.
    request->session =
        soup_session_new_with_options("timeout", timeoutSeconds, "user-agent", "scrivlet/" SCRIVLET_VERSION, nullptr);
    // The given file replaces the session's default certificate database; the session takes its
    // own reference.
    if (trustedAuthorities_) {
        GError* error = nullptr;
        if (GTlsDatabase* database = g_tls_file_database_new(trustedAuthorities_->c_str(), &error)) {
            soup_session_set_tls_database(request->session, database);
            g_object_unref(database);
        } else {
            g_error_free(error);
        }
    }
    current_ = request;
    request->send(uri);
    g_uri_unref(uri);
}

void SoupFeedFetcher::cancel() {
    if (refusal_) {
        g_source_remove(refusal_);
        refusal_ = 0;
    }
    if (current_) {
        // The request still ends through its callbacks (with "cancelled"), but tells no one.
        current_->done = nullptr;
        // Cleared with `done` before cancelling, so that end() finds neither a caller nor a
        // fetcher to touch, even if the answer has already arrived.
        current_->owner = nullptr;
        g_cancellable_cancel(current_->cancellable);
        current_ = nullptr;
    }
}

} // namespace scrivlet
