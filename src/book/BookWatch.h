#pragma once

#include <memory>
#include <optional>
#include <string>

#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include "book/BookEdits.h"
#include "book/BookOutline.h"
#include "util/Connections.h"
#include "util/NewestJobThread.h"
#include "workspace/Workspace.h"

namespace scrivlet {

// The book of the open folder, kept current: read when a folder opens and again after every
// batch of changes on disk (Book.txt, Sample.txt, a chapter), off the main thread when asked to.
// The writer's commands on the book go through here. Main thread only.
class BookWatch final {
public:
    // `inBackground`: the book is read on a thread of its own and arrives on the main loop;
    // otherwise at once, before the call that asked for it returns.
    BookWatch(std::shared_ptr<Workspace> workspace, bool inBackground);
    ~BookWatch();
    BookWatch(const BookWatch&) = delete;
    BookWatch& operator=(const BookWatch&) = delete;

    // Emitted when a newly read book arrives, or the folder closes. A folder just opened in the
    // background gets its book with the titles only (`counted` false) while its words are being
    // counted, unless the counts come first; later reads bring both at once.
    sigc::signal<void()>& signalChanged() { return changed_; }
    // The open folder's book; none while none has been read, or when the folder has no book.
    const std::optional<BookOutline>& book() const { return book_; }
    // Whether a read is under way: the book shown may be older than the disk.
    bool isReading() const { return reading_; }

    // The commands: what they changed (for undo) or why they did not. The book is read again
    // after each change.
    BookEdits::Outcome move(size_t from, size_t to);
    BookEdits::Outcome add(const std::string& path);
    BookEdits::Outcome remove(const std::string& path);
    BookEdits::Outcome setInSample(const std::string& path, bool inSample);
    BookEdits::Outcome createManifest();
    std::optional<std::string> undo(const BookEdits::Change& change);

    // Opens the next (or previous) chapter after the open file, in book order; false when there
    // is none.
    bool openNeighbour(bool forward);

private:
    void rootChanged();
    void treeChanged();
    // `titlesFirst`: the book is shown with its titles until its words are counted.
    void read(bool titlesFirst = false);
    // Reads the book of `folder`, on the thread for titles or for counts when in the background.
    void submit(const std::string& folder, bool countWords);
    BookEdits::Outcome afterEdit(BookEdits::Outcome outcome);

    std::shared_ptr<Workspace> workspace_;
    using ReadThread = util::NewestJobThread<std::optional<BookOutline>>;
    // Where the titles are read (a few milliseconds) and where the words are counted meanwhile
    // (tens of milliseconds, shared among the processors), each the newest read of its kind; at
    // the main thread's priority, as a lowered one kept both waiting behind other programs on a
    // busy machine for several frames.
    std::unique_ptr<ReadThread> titlesThread_;
    std::unique_ptr<ReadThread> countThread_;
    std::optional<BookOutline> book_;
    std::optional<std::string> root_;
    // The generation of the first tree of another folder; 0 (no tree's) when the same one is set again.
    uint64_t firstTree_ = 0;
    // The newest read asked for has not arrived.
    bool reading_ = false;
    uint64_t reads_ = 0;
    // The newest read shown, and the newest of those with counts.
    uint64_t shownRead_ = 0;
    uint64_t shownCount_ = 0;
    Connections workspaceConnections_;
    sigc::signal<void()> changed_;
};

} // namespace scrivlet
