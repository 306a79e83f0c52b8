#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "book/Book.h"
#include "exporting/ExportFormats.h"

namespace scrivlet {

// One export, written on a thread of its own so the window keeps answering. What it reports comes
// to the handlers on the GLib main loop. Made, used and destroyed on the main thread.
class ExportJob final {
public:
    struct Progress {
        // From 1.
        size_t chapter = 0;
        size_t chapters = 0;
        std::string entry;
    };
    struct Outcome {
        enum class Kind { written, cancelled, failed };
        Kind kind = Kind::failed;
        // Why nothing was written, when it failed.
        std::string error;
        // What was left out of a written book.
        std::vector<std::string> warnings;
    };
    using ProgressHandler = std::function<void(const Progress&)>;
    using DoneHandler = std::function<void(const Outcome&)>;

    // Starts writing `book` to `destination`. `progress` hears of each chapter (of the newest
    // only, when several are written between two turns of the main loop); `done` is told once,
    // last. A failed or cancelled export leaves no file and whatever was at `destination` as it
    // was.
    ExportJob(const ExportFormat& format, Book book, ExportMetadata metadata, std::string destination,
              bool keepWritersNotes, ProgressHandler progress, DoneHandler done,
              std::optional<FontFamily> family = std::nullopt);
    // Cancels an export under way and waits for its thread, which stops before the next chapter;
    // no handler runs after this.
    ~ExportJob();
    ExportJob(const ExportJob&) = delete;
    ExportJob& operator=(const ExportJob&) = delete;

    // Stops the export before its next chapter (or before it replaces the destination); `done`
    // then says it was cancelled. Too late once the file was written: it is then kept.
    void cancel();
    bool finished() const { return finished_; }

private:
    struct Shared;
    void deliver();

    std::shared_ptr<Shared> shared_;
    ProgressHandler progress_;
    DoneHandler done_;
    bool finished_ = false;
    std::thread thread_;
};

} // namespace scrivlet
