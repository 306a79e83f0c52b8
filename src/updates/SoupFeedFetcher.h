#pragma once

#include <optional>
#include <string>

#include "updates/Updater.h"

namespace scrivlet {

// Fetches the release feed with libsoup over https only: certificates are checked, a redirect is
// followed only to another https address, and at most `maxBytes` are read.
class SoupFeedFetcher final : public FeedFetcher {
public:
    static constexpr size_t maxBytes = 64 * 1024;
    static constexpr int maxRedirects = 5;
    static constexpr unsigned timeoutSeconds = 20;

    // `trustedAuthorities`: a PEM file of certificate authorities to trust instead of the
    // system's (for tests with a local server); certificates are checked either way.
    explicit SoupFeedFetcher(std::optional<std::string> trustedAuthorities = std::nullopt);
    ~SoupFeedFetcher() override;
    SoupFeedFetcher(const SoupFeedFetcher&) = delete;
    SoupFeedFetcher& operator=(const SoupFeedFetcher&) = delete;

    void fetch(const std::string& address, std::function<void(Result)> done) override;
    void cancel() override;

private:
    struct Request;
    std::optional<std::string> trustedAuthorities_;
    // The request in flight; it frees itself when it ends, and forgets its caller on `cancel`.
    Request* current_ = nullptr;
    // The idle source that reports a refused address.
    unsigned refusal_ = 0;
};

} // namespace scrivlet
