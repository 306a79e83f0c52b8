// Exporting from the app without a display: what is exported for the open folder or file, the
// choices remembered per book in the app's own data, and the export job's progress, cancel and
// all-or-nothing result on real files.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include <zip.h>

#include "exporting/ExportChoices.h"
#include "exporting/ExportJob.h"
#include "support/MainLoop.h"
#include "support/TempFolder.h"
#include "util/Paths.h"

namespace scrivlet {
namespace {

const std::string testBook = std::string(SCRIVLET_TESTS_DIR) + "/data/book";

// The names in a zip file, in their order; empty when it is no zip.
std::vector<std::string> zipEntries(const std::string& path) {
    // An archive that cannot be opened gives an empty list, so callers check for that before they
    // look at the first entry.
    std::vector<std::string> names;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, nullptr);
    if (!archive) {
        return names;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        names.emplace_back(zip_get_name(archive, static_cast<zip_uint64_t>(i), 0));
    }
    zip_close(archive);
    return names;
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives entries in no particular order, so they are sorted to allow a
    // comparison with a fixed list. Subfolders appear by name but are not entered.
    std::sort(names.begin(), names.end());
    return names;
}

// The EPUB writer, held after its first chapter until the export is cancelled: a cancel that
// comes in the middle of an export, whatever the machine's speed.
ExportFormat heldAfterFirstChapter() {
    // A copy, so replacing its write function leaves the registered EPUB format as it is for the
    // other tests.
    ExportFormat format = exportFormat("epub");
    format.write = [](const Book& book, const ExportMetadata& metadata, const std::string& destination,
                      const ExportOptions& options) {
        ExportOptions held = options;
        // Passes the progress on first and then waits, so the test hears of chapter 1 while the
        // writer stands still. The wait blocks the writer's thread, not the main loop, which stays
        // free to deliver the callback that cancels. It ends only when cancelled() turns true, so
        // this format suits only tests that cancel or destroy the job.
        held.progress = [options](size_t chapter, size_t chapters, const std::string& entry) {
            options.progress(chapter, chapters, entry);
            while (chapter == 1 && !options.cancelled()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        };
        return EpubWriter::write(book, metadata, destination, held);
    };
    return format;
}

// Collects what one export reports. The callbacks hold a pointer to this object, so it must
// neither move nor go away while the job runs.
struct ExportRun {
    std::vector<ExportJob::Progress> progress;
    std::optional<ExportJob::Outcome> outcome;
    std::unique_ptr<ExportJob> job;

    // Returns once the outcome has arrived, so callers can read it directly. The job is stored
    // before the main loop runs, which lets onProgress reach it through run.job, for instance to
    // cancel it.
    void start(const ExportFormat& format, const std::string& destination,
               std::function<void(ExportRun&)> onProgress = {}) {
        auto subject = exportSubject(testBook, std::nullopt);
        ASSERT_TRUE(subject);
        job = std::make_unique<ExportJob>(
            format, subject->book, EpubWriter::defaultMetadata(subject->book), destination, false,
            [this, onProgress](const ExportJob::Progress& step) {
                progress.push_back(step);
                if (onProgress) {
                    onProgress(*this);
                }
            },
            [this](const ExportJob::Outcome& done) { outcome = done; });
        // The callbacks are delivered by the main loop, so it has to be run here. Simply waiting
        // would block them.
        ASSERT_TRUE(test::spinMainLoopUntil([&] { return outcome.has_value(); }));
    }
};

TEST(ExportSubject, isTheFoldersBookElseTheOpenFileAloneElseNothing) {
    test::TempFolder folder;
    auto book = exportSubject(testBook, testBook + "/manuscript/preface.md");
    ASSERT_TRUE(book);
    // Six chapters belong to the book, while the finished export below holds five and warns about
    // missing chapter.md.
    EXPECT_EQ(book->book.chapters.size(), 6u);
    // The key is the real path of the folder with the chapters, not of the book folder that was
    // opened.
    EXPECT_EQ(book->key, util::realPath(testBook + "/manuscript"));

    const std::string note = folder.write("notes/only note.md", "# A Note\n");
    folder.write("notes/picture.png");
    std::filesystem::create_directory_symlink(folder / "notes", folder / "linked");
    // Two ways to end up with the single file: an open folder that holds no chapters, and no open
    // folder at all. The second reaches the note through a symbolic link, yet both must give the
    // same key, so that choices remembered for one are found for the other.
    for (const auto& [openFolder, openFile] :
         {std::pair{std::optional(folder / "notes/empty"), std::optional(note)},
          std::pair{std::optional<std::string>(), std::optional(folder / "linked/only note.md")}}) {
        folder.makeFolder("notes/empty");
        auto alone = exportSubject(openFolder, openFile);
        ASSERT_TRUE(alone);
        ASSERT_EQ(alone->book.chapters.size(), 1u);
        EXPECT_EQ(alone->book.chapters[0].entry, "only note.md");
        EXPECT_EQ(alone->book.chapters[0].status, BookChapter::Status::present);
        EXPECT_EQ(alone->key, util::realPath(note));
        EXPECT_EQ(EpubWriter::defaultMetadata(alone->book).title, "A Note");
    }
    EXPECT_FALSE(exportSubject(folder / "notes/empty", std::nullopt));
    EXPECT_FALSE(exportSubject(std::nullopt, std::nullopt));
}

TEST(ExportMemory, keepsEachBooksChoicesInTheAppsDataNotBesideTheManuscript) {
    test::TempFolder folder;
    folder.write("one/chapter.md", "# The First Book\n");
    folder.write("two/chapter.md", "# The Second Book\n");
    std::filesystem::create_directory_symlink(folder / "one", folder / "one again");
    const ExportMemory memory(folder / "data/scrivlet/export.ini");
    const auto one = *exportSubject(folder / "one", std::nullopt);
    const auto two = *exportSubject(folder / "two", std::nullopt);

    // Nothing is remembered yet, so these are the defaults, with the title taken from the book's
    // first heading.
    const ExportChoices fresh = memory.recall(one);
    EXPECT_EQ(fresh.format, "epub");
    EXPECT_EQ(fresh.metadata.title, "The First Book");
    EXPECT_EQ(fresh.destination, "");
    EXPECT_FALSE(fresh.keepWritersNotes);

    // Brackets, a line break and an equals sign all have a meaning in a key file, so they show
    // that values are escaped on writing and come back unchanged.
    ExportChoices chosen{"epub", {"Mein [Buch]\nzwei", "Ana Ñ = Autor", "de-CH"}, true, folder / "out/Mein.epub"};
    ASSERT_EQ(memory.remember(one, chosen), std::nullopt);
    // The second subject is the same folder seen through a link. It must recall the same choices,
    // since the key is a real path.
    for (const auto& same : {one, *exportSubject(folder / "one again", std::nullopt)}) {
        const ExportChoices recalled = memory.recall(same);
        EXPECT_EQ(recalled.metadata.title, chosen.metadata.title);
        EXPECT_EQ(recalled.metadata.author, chosen.metadata.author);
        EXPECT_EQ(recalled.metadata.language, "de-CH");
        EXPECT_EQ(recalled.destination, chosen.destination);
        EXPECT_TRUE(recalled.keepWritersNotes);
    }
    EXPECT_EQ(memory.recall(two).metadata.title, "The Second Book");
    // The manuscript's folder still holds its chapter alone: nothing was written beside it.
    EXPECT_EQ(filesIn(folder / "one"), std::vector<std::string>{"chapter.md"});

    // A damaged file is started afresh; a format no longer offered falls back to the default.
    folder.write("data/scrivlet/export.ini", "[broken\n\x01");
    EXPECT_EQ(memory.recall(one).metadata.title, "The First Book");
    // The unknown format is stored as it is and replaced only on recall. The title remembered with
    // it is kept.
    chosen.format = "gone";
    ASSERT_EQ(memory.remember(one, chosen), std::nullopt);
    EXPECT_EQ(memory.recall(one).format, "epub");
    EXPECT_EQ(memory.recall(one).metadata.title, chosen.metadata.title);

    // The parent of this path is a file, so no folder can be made there, and remember() has to
    // return an error instead of nullopt.
    const ExportMemory unwritable(folder / "one/chapter.md/export.ini");
    EXPECT_TRUE(unwritable.remember(one, chosen).has_value());
}

TEST(ExportFileName, comesFromTheTitle) {
    const ExportFormat& epub = exportFormat("epub");
    // Slashes become spaces, leading dots are dropped, and a title with nothing left becomes
    // "Book". In the last row é takes up bytes 200 and 201. The cut must not split it, so the
    // whole letter goes and 199 bytes remain before the extension.
    for (const auto& [title, name] : std::vector<std::pair<std::string, std::string>>{
             {"A Tale of Two Cities", "A Tale of Two Cities.epub"},
             {"Either/Or\\Both", "Either Or Both.epub"},
             {"..hidden", "hidden.epub"},
             {" \t ", "Book.epub"},
             {"", "Book.epub"},
             {std::string(199, 'a') + "\xC3\xA9" + "z", std::string(199, 'a') + ".epub"},
         }) {
        EXPECT_EQ(suggestedFileName(title, epub), name) << title;
    }
}

TEST(ExportJob, writesTheWholeBookOffTheMainThreadNamingEachChapter) {
    test::TempFolder folder;
    // An older file is already there, so the test also covers replacing it.
    const std::string destination = folder.write("Book.epub", "an older export");
    ExportRun run;
    run.start(exportFormat("epub"), destination);

    ASSERT_EQ(run.outcome->kind, ExportJob::Outcome::Kind::written) << run.outcome->error;
    const auto& warnings = run.outcome->warnings;
    EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](const std::string& warning) {
        return warning.starts_with("missing chapter.md: ");
    })) << testing::PrintToString(warnings);
    ASSERT_FALSE(run.progress.empty());
    EXPECT_EQ(run.progress.back().chapter, 5u);
    EXPECT_EQ(run.progress.back().chapters, 5u);
    EXPECT_EQ(run.progress.back().entry, "appendix.md");
    // The chapter number must rise with each report, so none is repeated or delivered out of
    // order.
    for (size_t i = 1; i < run.progress.size(); ++i) {
        EXPECT_LT(run.progress[i - 1].chapter, run.progress[i].chapter);
    }
    const auto entries = zipEntries(destination);
    ASSERT_FALSE(entries.empty());
    // The EPUB container format requires mimetype to be the first entry, so the order in the
    // archive matters here.
    EXPECT_EQ(entries.front(), "mimetype");
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [](const std::string& name) { return name.starts_with("OEBPS/text/chapter"); }),
              5);
    // Only the finished book is left, with no temporary file beside it.
    EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"Book.epub"});
}

TEST(ExportJob, cancelledOrFailedLeavesNoFileAndTheOldOneAsItWas) {
    test::TempFolder folder;
    const std::string destination = folder.write("Book.epub", "an older export");
    ExportRun cancelled;
    // Cancels on the first report, while the writer is held after chapter 1. That is why the last
    // progress seen is chapter 1, on a fast machine too.
    cancelled.start(heldAfterFirstChapter(), destination, [](ExportRun& run) { run.job->cancel(); });
    EXPECT_EQ(cancelled.outcome->kind, ExportJob::Outcome::Kind::cancelled);
    EXPECT_EQ(cancelled.progress.back().chapter, 1u);
    EXPECT_EQ(test::readFile(destination), "an older export");
    EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"Book.epub"});

    // A folder where the file would go cannot be replaced; a missing folder cannot be written in.
    folder.write("taken.epub/kept.txt", "kept");
    // The first target is a folder with a file in it, the second lies in a folder that does not
    // exist. Both must end as failed with a message, and the checks after the loop show that
    // neither left anything behind.
    for (const std::string& target : {folder / "taken.epub", folder / "nowhere/Book.epub"}) {
        ExportRun failed;
        failed.start(exportFormat("epub"), target);
        EXPECT_EQ(failed.outcome->kind, ExportJob::Outcome::Kind::failed);
        EXPECT_FALSE(failed.outcome->error.empty());
    }
    EXPECT_EQ(test::readFile(folder / "taken.epub/kept.txt"), "kept");
    EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"Book.epub", "taken.epub"}));
}

TEST(ExportJob, goneWhileWritingStopsAndTellsNothing) {
    test::TempFolder folder;
    const std::string destination = folder.write("Book.epub", "an older export");
    bool told = false;
    auto subject = *exportSubject(testBook, std::nullopt);
    auto job = std::make_unique<ExportJob>(
        heldAfterFirstChapter(), subject.book, EpubWriter::defaultMetadata(subject.book), destination, false,
        [&](const ExportJob::Progress&) { told = true; }, [&](const ExportJob::Outcome&) { told = true; });
    // Waits for the first progress report, which proves that the writer is at work and now held in
    // the middle of the export.
    ASSERT_TRUE(test::spinMainLoopUntil([&] { return told; }));
    told = false;
    // Destroying the job has to reach the held writer as a cancel, or it would wait forever.
    job.reset();
    // Runs whatever is still queued in the main loop. A callback posted before the job went away
    // would arrive here and set told.
    test::spinMainLoopUntil([] { return !g_main_context_pending(nullptr); }, 1);
    EXPECT_FALSE(told);
    EXPECT_EQ(test::readFile(destination), "an older export");
    EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"Book.epub"});
}

} // namespace
} // namespace scrivlet
