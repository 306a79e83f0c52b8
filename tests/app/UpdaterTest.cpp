// The update check against a local https server with its own certificate authority.

#include <gtest/gtest.h>

#include <libsoup/soup.h>

#include "support/MainLoop.h"
#include "updates/SoupFeedFetcher.h"
#include "updates/UpdateFeed.h"
#include "updates/Updater.h"

namespace scrivlet {
namespace {

// Holds the server's certificate and key and, in ca.pem, the authority that a fetcher must be
// given to accept them.
const std::string tlsFolder = SCRIVLET_TESTS_DIR "/app/tls";

TEST(UpdateFeed, comparesVersions) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // Parts are compared as numbers, so 0.10 is above 0.9; a missing part counts as zero and a
    // leading v is skipped. A suffix puts a version below the same one without it, yet 1.0-beta is
    // still above 0.9. Two suffixes on equal numbers are compared with each other.
    const Case cases[] = {
        {"0.2.0", "0.1.0", 1}, {"0.1.0", "0.1.0", 0},   {"1.0", "1.0.0", 0},    {"0.10", "0.9", 1},
        {"v1.2", "1.2", 0},    {"1.0-beta", "1.0", -1}, {"1.0-beta", "0.9", 1}, {"1.0-alpha", "1.0-beta", -1},
    };
    for (const Case& c : cases) {
        const auto order = UpdateFeed::compareVersions(c.a, c.b);
        ASSERT_TRUE(order) << c.a << " " << c.b;
        // Only the sign of the result matters, so it is reduced to 1, 0 or -1 before the
        // comparison.
        EXPECT_EQ(*order > 0 ? 1 : *order < 0 ? -1 : 0, c.order) << c.a << " " << c.b;
    }
    for (const char* bad : {"", "1.", ".1", "1..2", "one", "1.0-", "1.x"}) {
        EXPECT_FALSE(UpdateFeed::compareVersions(bad, "1.0")) << bad;
    }
}

TEST(UpdateFeed, readsOnlyWellFormedFeedsWithAnHttpsPage) {
    EXPECT_EQ(UpdateFeed::parse("[scrivlet]\nversion=0.3.0\npage=https://example.org/r/0.3.0\n"),
              (UpdateFeed::Release{"0.3.0", "https://example.org/r/0.3.0"}));
    // A feed needs the scrivlet group, a version that can be read and a page on https; each of
    // these lacks at least one of them.
    for (const char* bad :
         {"", "version=1.0", "<html>not found</html>", "[scrivlet]\nversion=1.0\n",
          "[scrivlet]\nversion=soon\npage=https://example.org\n", "[scrivlet]\nversion=1.0\npage=http://example.org\n",
          "[scrivlet]\nversion=1.0\npage=file:///etc/passwd\n"}) {
        EXPECT_FALSE(UpdateFeed::parse(bad)) << bad;
    }
}

TEST(UpdateFeed, everyValueIsCheckedForLengthAndCharactersBeforeItIsShown) {
    const std::string page = "https://example.org/r";
    // "1.1.1…" of `length` characters (odd).
    auto dotted = [](size_t length) {
        std::string version = "1";
        // Starts with one character and adds two at a time: 5 gives "1.1.1". An even length would
        // come out one character longer than asked.
        while (version.size() < length) {
            version += ".1";
        }
        return version;
    };
    const struct {
        std::string version;
        std::string page;
        bool accepted;
    } cases[] = {
        {"1.2.0-rc.1", page, true},
        {"v2", page, true},
        {dotted(UpdateFeed::maxVersionLength - 1), page, true},
        {"1.0", "https://example.org/" + std::string(UpdateFeed::maxPageLength - 20, 'a'), true},
        // A version of 60,000 characters once held the window for minutes.
        {dotted(60001), page, false},
        {std::string(30000, '1') + ".0", page, false},
        {"1.0-" + std::string(60000, 'b'), page, false},
        {dotted(UpdateFeed::maxVersionLength + 1), page, false},
        {"1.0-beta\\nsecond line", page, false},
        {"1.0-beta\\tx", page, false},
        {"1.0-beta x", page, false},
        {"1.0-\u202Eateb", page, false},
        {"1.0-b\u200Bx", page, false},
        {"1.0-b\x01", page, false},
        {"1.0", "https://example.org/" + std::string(60000, 'a'), false},
        {"1.0", "https://example.org/a b", false},
        {"1.0", "https://example.org/\\n", false},
        {"1.0", "https://examp\u0142e.org/", false},
        {"1.0", "https://", false},
        {"1.0", "https:///path", false},
    };
    for (const auto& c : cases) {
        const std::string feed = "[scrivlet]\nversion=" + c.version + "\npage=" + c.page + "\n";
        const auto release = UpdateFeed::parse(feed);
        EXPECT_EQ(release.has_value(), c.accepted) << c.version.substr(0, 60) << " " << c.page.substr(0, 60);
        // The same feed goes through the step that makes the user's message. For a refused feed
        // the message is a fixed sentence, so nothing of the refused values reaches the user.
        const auto outcome = Updater::judge(feed, "1.0");
        if (!c.accepted) {
            EXPECT_EQ(outcome.kind, Updater::Outcome::Kind::failed);
            EXPECT_EQ(outcome.message, "Couldn't check for updates: the update information could not be read.");
        }
    }
}

// Serves the feeds on https (with the test authority's certificate) and on plain http.
class FeedServer final {
public:
    // If the certificate can't be loaded, the failure is recorded and both servers stay null,
    // which the destructor relies on. The certificate can be released early because the server
    // holds its own reference.
    FeedServer() {
        GError* error = nullptr;
        GTlsCertificate* certificate = g_tls_certificate_new_from_files((tlsFolder + "/server.pem").c_str(),
                                                                        (tlsFolder + "/server.key").c_str(), &error);
        if (!certificate) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
            return;
        }
        https_ = soup_server_new("tls-certificate", certificate, nullptr);
        g_object_unref(certificate);
        http_ = soup_server_new(nullptr, nullptr);
        soup_server_add_handler(https_, nullptr, &FeedServer::handle, this, nullptr);
        soup_server_add_handler(http_, nullptr, &FeedServer::handle, this, nullptr);
        // Port 0 lets the system pick a free one, so the base addresses can be read only after
        // both servers listen.
        EXPECT_TRUE(soup_server_listen_local(https_, 0, SOUP_SERVER_LISTEN_HTTPS, nullptr));
        EXPECT_TRUE(soup_server_listen_local(http_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr));
        httpsBase_ = base(https_);
        httpBase_ = base(http_);
    }
    ~FeedServer() {
        // The two servers are created together, so a test of one covers both.
        if (https_) {
            soup_server_disconnect(https_);
            g_object_unref(https_);
            soup_server_disconnect(http_);
            g_object_unref(http_);
        }
    }
    std::string https(const std::string& path) const { return httpsBase_ + path; }
    std::string http(const std::string& path) const { return httpBase_ + path; }
    // Counts the requests to both servers, as the handler is registered with the same object on
    // each.
    int requests = 0;

private:
    // Needs a server that is already listening, since it reads the first address in the list. The
    // list and its addresses belong to the caller and are freed here.
    static std::string base(SoupServer* server) {
        GSList* uris = soup_server_get_uris(server);
        auto* uri = static_cast<GUri*>(uris->data);
        std::string out = std::string(g_uri_get_scheme(uri)) + "://127.0.0.1:" + std::to_string(g_uri_get_port(uri));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
        return out;
    }
    // The path selects the answer. Branches that set a body go on to the common 200 at the end;
    // those that set a status or a redirect return at once. It is static because libsoup takes a
    // plain function, and the object comes back through the last argument.
    static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
        auto* self = static_cast<FeedServer*>(data);
        ++self->requests;
        const std::string at = path;
        std::string body;
        if (at == "/newer") {
            body = "[scrivlet]\nversion=99.0\npage=https://example.org/releases/99.0\n";
        } else if (at == "/same") {
            body = "[scrivlet]\nversion=" SCRIVLET_VERSION "\npage=https://example.org/releases/same\n";
        } else if (at == "/malformed") {
            body = "<html>Moved elsewhere</html>";
        } else if (at == "/huge") {
            // One byte more than the fetcher takes.
            body = std::string(SoupFeedFetcher::maxBytes + 1, 'x');
        } else if (at == "/long-reason") {
            soup_server_message_set_status(message, 503, std::string(60000, 'x').c_str());
            return;
        } else if (at == "/odd-reason") {
            soup_server_message_set_status(message, 503, "Busy\u202E now");
            return;
        } else if (at == "/to-http") {
            soup_server_message_set_redirect(message, 302, (self->httpBase_ + "/newer").c_str());
            return;
        } else if (at == "/to-https") {
            // A relative target keeps the scheme and port of the request, so a check begun on
            // https stays there.
            soup_server_message_set_redirect(message, 301, "/newer");
            return;
        } else {
            soup_server_message_set_status(message, 404, nullptr);
            return;
        }
        soup_server_message_set_status(message, 200, nullptr);
        // The body is a local string and ends with this call, so libsoup has to make a copy.
        soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_COPY, body.data(), body.size());
    }

    SoupServer* https_ = nullptr;
    SoupServer* http_ = nullptr;
    std::string httpsBase_;
    std::string httpBase_;
};

class UpdaterTest : public testing::Test {
protected:
    // Runs one whole check and returns its outcome. Client and server share the main loop, which
    // is turned until the finished signal arrives, for 30 seconds at most; if none comes, a failed
    // outcome saying "no outcome" is returned. Along the way it checks that no second check can
    // start while one runs.
    Updater::Outcome check(const std::string& address, bool trustTestAuthority = true) {
        feed = address;
        // Without the authority file the fetcher has no reason to accept the test server's
        // certificate; the certificate case below depends on that.
        Updater updater(std::make_unique<SoupFeedFetcher>(
                            trustTestAuthority ? std::optional<std::string>(tlsFolder + "/ca.pem") : std::nullopt),
                        SCRIVLET_VERSION, [this] { return feed; });
        std::optional<Updater::Outcome> outcome;
        updater.signalFinished().connect([&](const Updater::Outcome& result) { outcome = result; });
        EXPECT_TRUE(updater.canCheckForUpdates());
        updater.checkForUpdates();
        EXPECT_FALSE(updater.canCheckForUpdates()) << "while the check runs";
        EXPECT_TRUE(test::spinMainLoopUntil([&] { return outcome.has_value(); }, 30));
        EXPECT_TRUE(updater.canCheckForUpdates());
        return outcome.value_or(Updater::Outcome{Updater::Outcome::Kind::failed, "no outcome", {}});
    }
    FeedServer server;
    // The updaters get this through a function, not as a fixed value, so a test can change the
    // address between checks.
    std::string feed;
};

TEST_F(UpdaterTest, saysWhetherANewerVersionExists) {
    using Kind = Updater::Outcome::Kind;
    auto newer = check(server.https("/newer"));
    EXPECT_EQ(newer.kind, Kind::available);
    EXPECT_EQ(newer.message, "scrivlet 99.0 is available");
    EXPECT_EQ(newer.page, "https://example.org/releases/99.0");
    // The server answers with the program's own version, so this holds for whatever version is
    // being built.
    auto same = check(server.https("/same"));
    EXPECT_EQ(same.kind, Kind::upToDate);
    EXPECT_EQ(same.message, "scrivlet is up to date");
    EXPECT_EQ(check(server.https("/to-https")).kind, Kind::available) << "a redirect to https is followed";
}

TEST_F(UpdaterTest, failuresGetAClearMessage) {
    using Kind = Updater::Outcome::Kind;
    struct Case {
        std::string address;
        std::string says;
        bool trusted = true;
    };
    // The full stop straight after 503 shows that the server's reason was dropped, whether too
    // long or with an odd character in it, while the plain "Not Found" is kept. For the refused
    // connection on port 1 only the common beginning is compared, as the rest depends on the
    // system.
    const Case cases[] = {
        {server.https("/malformed"), "the update information could not be read"},
        {server.https("/huge"), "too large"},
        {server.https("/missing"), "answered 404 Not Found."},
        {server.https("/long-reason"), "answered 503."},
        {server.https("/odd-reason"), "answered 503."},
        {"https://127.0.0.1:1/feed", "Couldn't check for updates: "},
        {server.http("/newer"), "must start with https://"},
        {"file:///etc/hostname", "must start with https://"},
        {server.https("/to-http"), "not https"},
        {server.https("/newer"), "certificate", false},
    };
    for (const Case& c : cases) {
        const int before = server.requests;
        const auto outcome = check(c.address, c.trusted);
        EXPECT_EQ(outcome.kind, Kind::failed) << c.address;
        EXPECT_NE(outcome.message.find(c.says), std::string::npos) << c.address << ": " << outcome.message;
        EXPECT_TRUE(outcome.message.starts_with("Couldn't check for updates: ")) << outcome.message;
        if (c.address.starts_with("http:")) {
            // The address must be refused before connecting: an error after a request would give a
            // failed outcome as well, and only the unchanged count tells the two apart.
            EXPECT_EQ(server.requests, before) << "nothing is asked over plain http";
        }
    }
}

TEST_F(UpdaterTest, cannotCheckWithoutAnAddressAndForgetsACheckWhenGone) {
    feed = "";
    Updater idle(std::make_unique<SoupFeedFetcher>(), SCRIVLET_VERSION, [this] { return feed; });
    EXPECT_FALSE(idle.canCheckForUpdates());
    // Asking for a check without an address must be harmless: nothing starts, as checking() shows.
    idle.checkForUpdates();
    EXPECT_FALSE(idle.checking());

    feed = server.https("/newer");
    // Declared outside the block so that an answer arriving after the updater is gone could still
    // be noticed.
    bool told = false;
    {
        Updater leaving(std::make_unique<SoupFeedFetcher>(tlsFolder + "/ca.pem"), SCRIVLET_VERSION,
                        [this] { return feed; });
        leaving.signalFinished().connect([&](const Updater::Outcome&) { told = true; });
        // The main loop does not turn before the block ends, so the updater is destroyed with its
        // check unfinished.
        leaving.checkForUpdates();
    }
    // The condition is never met, so the loop turns for the full half second and gives a late
    // answer time to arrive.
    test::spinMainLoopUntil([] { return false; }, 0.5);
    EXPECT_FALSE(told);
}

} // namespace
} // namespace scrivlet
