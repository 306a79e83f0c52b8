/*
 * Works out which book an export is about and keeps the writer's choices for it in a key file.
 * exportSubject gives the book together with a key made from its real path; groupOf turns that key
 * into the name of the book's group. recall lays the stored values over the defaults, and remember
 * reads the whole file, replaces the one group and saves it again. A value that could not be
 * stored thus comes back as its default.
 */
#include "exporting/ExportChoices.h"

#include <memory>

#include <glib.h>
#include <glib/gstdio.h>

#include "util/Paths.h"

namespace scrivlet {
namespace {

using KeyFile = std::unique_ptr<GKeyFile, decltype(&g_key_file_free)>;

// Group names may not hold every character a path can: a book's group is named by its key's
// checksum.
std::string groupOf(const ExportSubject& subject) {
    gchar* sum = g_compute_checksum_for_string(G_CHECKSUM_SHA256, subject.key.c_str(), -1);
    std::string group = std::string("book ") + sum;
    g_free(sum);
    return group;
}

// None when the key or its group is missing or the value cannot be read. A stored empty string is
// a value and is returned as such.
std::optional<std::string> stringIn(GKeyFile* keys, const std::string& group, const char* key) {
    gchar* value = g_key_file_get_string(keys, group.c_str(), key, nullptr);
    if (!value) {
        return std::nullopt;
    }
    std::string text = value;
    g_free(value);
    return text;
}

// Passing the length makes a zero byte count as invalid too, which a key file could not hold
// either.
bool isText(const std::string& value) { return g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr); }

} // namespace

// The folder's book wins if it has chapters; an empty or unreadable one falls through to the open
// file.
std::optional<ExportSubject> exportSubject(const std::optional<std::string>& openFolder,
                                           const std::optional<std::string>& openFile) {
    if (openFolder) {
        if (auto book = loadBook(*openFolder); book && !book->chapters.empty()) {
            // Taken before the book is moved from. If the real path cannot be found, the path as
            // given serves as the key.
            std::string key = util::realPath(book->folder).value_or(book->folder);
            return ExportSubject{std::move(*book), std::move(key), std::nullopt};
        }
    }
    if (!openFile) {
        return std::nullopt;
    }
    Book book;
    book.folder = util::parentPath(*openFile);
    BookChapter chapter;
    chapter.entry = std::string(util::lastComponent(*openFile));
    chapter.path = *openFile;
    // A missing file still makes a subject: its chapter carries the problem, for the export to
    // deal with.
    if (!util::exists(*openFile)) {
        chapter.status = BookChapter::Status::missing;
        chapter.problem = "the file is not there";
    }
    book.chapters.push_back(std::move(chapter));
    std::string key = util::realPath(*openFile).value_or(*openFile);
    return ExportSubject{std::move(book), std::move(key), std::nullopt};
}

ExportMemory::ExportMemory(std::string file) : file_(std::move(file)) {}

std::string ExportMemory::defaultFile() { return util::appendPath(g_get_user_data_dir(), "scrivlet/export.ini"); }

// Starts from complete defaults, so that a missing file, group or single key needs no handling by
// the caller.
ExportChoices ExportMemory::recall(const ExportSubject& subject) const {
    ExportChoices choices;
    choices.format = exportFormats().front().id;
    choices.metadata = EpubWriter::defaultMetadata(subject.book);
    KeyFile keys(g_key_file_new(), g_key_file_free);
    const std::string group = groupOf(subject);
    if (!g_key_file_load_from_file(keys.get(), file_.c_str(), G_KEY_FILE_NONE, nullptr) ||
        !g_key_file_has_group(keys.get(), group.c_str())) {
        return choices;
    }
    choices.format = exportFormat(stringIn(keys.get(), group, "format").value_or("")).id;
    // Pairs each key with the field it fills; a key that is not stored leaves the default. A
    // destination whose name is not UTF-8 is not kept by remember, so it is empty here and the
    // dialog asks for it again.
    for (auto [key, value] :
         {std::pair{"title", &choices.metadata.title}, std::pair{"author", &choices.metadata.author},
          std::pair{"language", &choices.metadata.language}, std::pair{"destination", &choices.destination}}) {
        if (auto stored = stringIn(keys.get(), group, key)) {
            *value = *stored;
        }
    }
    // A missing key reads as false, which leaves the notes out.
    choices.keepWritersNotes = g_key_file_get_boolean(keys.get(), group.c_str(), "keep-writers-notes", nullptr);
    return choices;
}

std::optional<std::string> ExportMemory::remember(const ExportSubject& subject, const ExportChoices& choices) const {
    KeyFile keys(g_key_file_new(), g_key_file_free);
    // Whatever else is kept there stays; an unreadable file is started afresh.
    g_key_file_load_from_file(keys.get(), file_.c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr);
    const std::string group = groupOf(subject);
    // The group is emptied first: a value that is skipped below would otherwise leave the one from
    // an earlier export in place.
    g_key_file_remove_group(keys.get(), group.c_str(), nullptr);
    // Of the keys written here, "book" is not read back by recall. It shows which book a group
    // belongs to, as the group's name is only a checksum.
    auto set = [&](const char* key, const std::string& value) {
        // A key file holds text: a value of other bytes (a path's odd name) is not kept.
        if (isText(value)) {
            g_key_file_set_string(keys.get(), group.c_str(), key, value.c_str());
        }
    };
    set("book", util::displayText(subject.key));
    set("format", choices.format);
    set("title", choices.metadata.title);
    set("author", choices.metadata.author);
    set("language", choices.metadata.language);
    set("destination", choices.destination);
    g_key_file_set_boolean(keys.get(), group.c_str(), "keep-writers-notes", choices.keepWritersNotes);

    // An existing folder counts as success. New ones are open to the user alone.
    if (g_mkdir_with_parents(util::parentPath(file_).c_str(), 0700) != 0) {
        return "can't make the folder " + util::displayText(util::parentPath(file_)) + ": " + g_strerror(errno);
    }
    GError* error = nullptr;
    // Written to a temporary file and renamed over the old one.
    if (!g_key_file_save_to_file(keys.get(), file_.c_str(), &error)) {
        // The message belongs to the error and is copied before that is freed.
        std::string reason = error->message;
        g_error_free(error);
        return reason;
    }
    return std::nullopt;
}

} // namespace scrivlet
