#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <sigc++/signal.h>

namespace scrivlet {

// Fetches a small file from the network. Implementations fetch over https only.
class FeedFetcher {
public:
    struct Failure {
        std::string message;
    };
    using Result = std::variant<std::string, Failure>;

    virtual ~FeedFetcher() = default;
    // Calls `done` once, on the main loop, unless `cancel` came first.
    virtual void fetch(const std::string& address, std::function<void(Result)> done) = 0;
    virtual void cancel() = 0;
};

// The update check: reads the release feed, compares its version with this build's and says
// whether a newer one exists. It downloads nothing else and runs nothing; getting the new version
// is the writer's (or the package manager's) business.
class Updater final {
public:
    struct Outcome {
        enum class Kind { available, upToDate, failed };
        Kind kind;
        // "scrivlet 0.2.0 is available", "scrivlet is up to date", or what went wrong.
        std::string message;
        // The release's page when a newer version is available.
        std::string page;
    };

    // `feedAddress` is read at each check; an empty address means updates are not checked.
    Updater(std::unique_ptr<FeedFetcher> fetcher, std::string currentVersion, std::function<std::string()> feedAddress);
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    // False while a check runs and when no feed address is set.
    bool canCheckForUpdates() const;
    bool checking() const { return checking_; }
    // Emitted when `canCheckForUpdates` may have changed.
    sigc::signal<void()>& signalCanCheckChanged() { return canCheckChanged_; }
    // Emitted with the result of every check.
    sigc::signal<void(const Outcome&)>& signalFinished() { return finished_; }

    // Starts a check, unless one runs or there is no address.
    void checkForUpdates();
    // The feed address setting changed.
    void feedAddressChanged() { canCheckChanged_.emit(); }

    // What a fetched feed means for this version.
    static Outcome judge(const FeedFetcher::Result& fetched, const std::string& currentVersion);

private:
    void finish(const FeedFetcher::Result& fetched);

    std::unique_ptr<FeedFetcher> fetcher_;
    std::string currentVersion_;
    std::function<std::string()> feedAddress_;
    bool checking_ = false;
    sigc::signal<void()> canCheckChanged_;
    sigc::signal<void(const Outcome&)> finished_;
};

} // namespace scrivlet
