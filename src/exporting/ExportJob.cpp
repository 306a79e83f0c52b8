#include "exporting/ExportJob.h"

#include <mutex>
#include <optional>

#include <glib.h>

#include "util/Threads.h"

namespace scrivlet {

struct ExportJob::Shared {
    std::atomic<bool> cancelled{false};
    // The thread has handed over its result.
    std::atomic<bool> ended{false};
    std::mutex mutex;
    std::optional<Progress> progress;   // guarded by mutex
    std::optional<ExportResult> result; // guarded by mutex
    // Woken by the thread; hands its news to the main loop. Made and destroyed on the main
    // thread, after the thread has ended.
    GSource* arrivals = nullptr;
};

ExportJob::ExportJob(const ExportFormat& format, Book book, ExportMetadata metadata, std::string destination,
                     bool keepWritersNotes, ProgressHandler progress, DoneHandler done, std::optional<FontFamily> family)
    : shared_(std::make_shared<Shared>()), progress_(std::move(progress)), done_(std::move(done)) {
    static GSourceFuncs funcs = {
        nullptr, nullptr, +[](GSource*, GSourceFunc callback, gpointer data) { return callback(data); },
        nullptr, nullptr, nullptr};
    shared_->arrivals = g_source_new(&funcs, sizeof(GSource));
    g_source_set_callback(
        shared_->arrivals,
        +[](gpointer data) -> gboolean {
            static_cast<ExportJob*>(data)->deliver();
            return G_SOURCE_CONTINUE;
        },
        this, nullptr);
    g_source_set_ready_time(shared_->arrivals, -1);
    g_source_attach(shared_->arrivals, nullptr);

    thread_ = std::thread([shared = shared_, write = format.write, book = std::move(book), metadata = std::move(metadata),
                           destination = std::move(destination), keepWritersNotes, family] {
        util::runInBackground();
        ExportOptions options;
        options.keepWritersNotes = keepWritersNotes;
        options.family = family;
        options.cancelled = [&shared] { return shared->cancelled.load(); };
        options.progress = [&shared](size_t chapter, size_t chapters, const std::string& entry) {
            std::lock_guard lock(shared->mutex);
            shared->progress = Progress{chapter, chapters, entry};
            g_source_set_ready_time(shared->arrivals, 0);
        };
        ExportResult result = write(book, metadata, destination, options);
        std::lock_guard lock(shared->mutex);
        shared->result = std::move(result);
        shared->ended = true;
        g_source_set_ready_time(shared->arrivals, 0);
    });
}

ExportJob::~ExportJob() {
    cancel();
    // A format may need the main loop to finish (the web engine prints on it): it keeps turning
    // until the thread is done, telling no one.
    progress_ = nullptr;
    done_ = nullptr;
    finished_ = true;
    while (!shared_->ended) {
        g_main_context_iteration(nullptr, TRUE);
    }
    thread_.join();
    g_source_destroy(shared_->arrivals);
    g_source_unref(shared_->arrivals);
}

void ExportJob::cancel() { shared_->cancelled = true; }

void ExportJob::deliver() {
    g_source_set_ready_time(shared_->arrivals, -1);
    std::optional<Progress> progress;
    std::optional<ExportResult> result;
    {
        std::lock_guard lock(shared_->mutex);
        progress.swap(shared_->progress);
        result.swap(shared_->result);
    }
    if (progress && progress_ && !finished_) {
        progress_(*progress);
    }
    if (!result || finished_) {
        return;
    }
    finished_ = true;
    Outcome outcome;
    if (!result->error) {
        outcome.kind = Outcome::Kind::written;
    } else if (shared_->cancelled) {
        outcome.kind = Outcome::Kind::cancelled;
    } else {
        outcome.error = *result->error;
    }
    outcome.warnings = std::move(result->warnings);
    // The handler may destroy this job: it is taken out of it and called last.
    if (auto done = std::move(done_)) {
        done(outcome);
    }
}

} // namespace scrivlet
