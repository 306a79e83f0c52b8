/*
 * Runs one update check at a time. checkForUpdates hands the address to the fetcher, whose
 * callback leads to finish; there judge turns the result into an outcome, which is then emitted.
 * checking_ stays set from the start until that callback.
 */
#include "updates/Updater.h"

#include "updates/UpdateFeed.h"

namespace scrivlet {

Updater::Updater(std::unique_ptr<FeedFetcher> fetcher, std::string currentVersion, std::function<std::string()> feedAddress)
    : fetcher_(std::move(fetcher)), currentVersion_(std::move(currentVersion)), feedAddress_(std::move(feedAddress)) {}

// The callback given to fetch captures this, so it must not run once the updater is gone.
Updater::~Updater() { fetcher_->cancel(); }

bool Updater::canCheckForUpdates() const { return !checking_ && !feedAddress_().empty(); }

void Updater::checkForUpdates() {
    if (!canCheckForUpdates()) {
        return;
    }
    // Set before the signal, so that a handler asking canCheckForUpdates already gets false.
    checking_ = true;
    canCheckChanged_.emit();
    fetcher_->fetch(feedAddress_(), [this](FeedFetcher::Result fetched) { finish(fetched); });
}

void Updater::finish(const FeedFetcher::Result& fetched) {
    // Cleared before either signal, so a handler may start the next check.
    checking_ = false;
    const Outcome outcome = judge(fetched, currentVersion_);
    canCheckChanged_.emit();
    finished_.emit(outcome);
}

Updater::Outcome Updater::judge(const FeedFetcher::Result& fetched, const std::string& currentVersion) {
    if (const auto* failure = std::get_if<FeedFetcher::Failure>(&fetched)) {
        return {Outcome::Kind::failed, "Couldn't check for updates: " + failure->message, {}};
    }
    const auto release = UpdateFeed::parse(std::get<std::string>(fetched));
    const auto order = release ? UpdateFeed::compareVersions(release->version, currentVersion) : std::nullopt;
    if (!order) {
        return {Outcome::Kind::failed, "Couldn't check for updates: the update information could not be read.", {}};
    }
    if (*order > 0) {
        return {Outcome::Kind::available, "scrivlet " + release->version + " is available", release->page};
    }
    return {Outcome::Kind::upToDate, "scrivlet is up to date", {}};
}

} // namespace scrivlet
