/*
 * Stores each unsaved text as one file, a small header followed by the text, and reads such files
 * back. Writing builds the whole file in memory and hands it over as a single atomic write;
 * listing reads each candidate and lets the parser drop what is not complete. Every path is built
 * from an id that has passed a check, whether it comes from a caller or from a file name in the
 * folder.
 */
#include "workspace/RecoveryStore.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <dirent.h>
#include <unistd.h>

#include <glib.h>

#include "util/FileText.h"
#include "util/Paths.h"
#include "util/UnicodeText.h"

namespace scrivlet {

namespace {

// A copy is a short header of "key=value" lines, a blank line and then the text:
//   scrivlet recovery 1 / path=<percent-encoded> / saved=<seconds> / file-date=<s>.<ns> or empty /
//   length=<bytes of text>
// The length makes a copy cut short by a full disk or a crash recognisable.
constexpr std::string_view magic = "scrivlet recovery 1\n";
constexpr std::string_view extension = ".recovery";
constexpr size_t idLength = 36; // a UUID's text

// Checks length and alphabet, not where the dashes stand. Slashes, dots and capitals are refused,
// so an id cannot form a path of its own.
bool isId(std::string_view id) {
    return id.size() == idLength && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-';
           });
}

template <typename Number> std::optional<Number> number(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "12x" stops before its end and is refused, as is an empty
    // value.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

std::optional<RecoveryStore::Entry> parse(std::string id, std::string_view bytes) {
    if (!bytes.starts_with(magic)) {
        return std::nullopt;
    }
    bytes.remove_prefix(magic.size());
    // The first blank line ends the header; later ones belong to the text.
    const size_t headerEnd = bytes.find("\n\n");
    if (headerEnd == std::string_view::npos) {
        return std::nullopt;
    }
    // One of the two line breaks stays with the header, so every line ends in one and the search
    // in the loop always finds it. For "a=1\nb=2\n\n" the match is at 7, the header is the first 8
    // bytes and the text starts at 9.
    std::string_view header = bytes.substr(0, headerEnd + 1);
    const std::string_view text = bytes.substr(headerEnd + 2);
    RecoveryStore::Entry entry;
    entry.id = std::move(id);
    std::optional<size_t> length;
    bool hasDate = false;
    while (!header.empty()) {
        const size_t end = header.find('\n');
        const std::string_view line = header.substr(0, end);
        header.remove_prefix(end + 1);
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        // Unknown keys are passed over, and a repeated key overwrites the earlier value. A path
        // that cannot be decoded becomes empty and fails the final check.
        if (key == "path") {
            entry.originalPath = util::percentDecode(value).value_or("");
        } else if (key == "saved") {
            entry.savedAt = number<int64_t>(value).value_or(0);
        } else if (key == "file-date" && !value.empty()) {
            const size_t dot = value.find('.');
            const auto seconds = number<int64_t>(value.substr(0, dot));
            // The part after the dot is a count of nanoseconds, not a decimal fraction: "12.5" is
            // 12 s and 5 ns. Without the test for a missing dot, npos + 1 would wrap to 0 and the
            // seconds would be read again as nanoseconds.
            const auto nanoseconds = dot == std::string_view::npos ? std::nullopt : number<int64_t>(value.substr(dot + 1));
            if (!seconds || !nanoseconds) {
                return std::nullopt;
            }
            entry.fileDate = FileSystem::ModDate{*seconds, *nanoseconds};
        } else if (key == "length") {
            length = number<size_t>(value);
        }
        hasDate = hasDate || key == "saved";
    }
    // An absent or malformed length is an empty optional, which equals no size, so it is refused
    // like a wrong one. With length=120 and only 100 bytes of text left, the copy is dropped.
    if (!entry.originalPath.starts_with("/") || !hasDate || entry.savedAt <= 0 || length != text.size() ||
        !util::isValidUtf8(text)) {
        return std::nullopt;
    }
    // Copied, because the view points into the caller's buffer.
    entry.text = std::string(text);
    return entry;
}

} // namespace

std::string RecoveryStore::defaultFolder() { return util::appendPath(g_get_user_data_dir(), "scrivlet/recovery"); }

std::string RecoveryStore::newId() {
    // GLib gives 36 lower-case characters, the form isId() accepts, in a buffer the caller must
    // free.
    gchar* uuid = g_uuid_string_random();
    std::string id = uuid;
    g_free(uuid);
    return id;
}

std::optional<std::string> RecoveryStore::pathOf(const std::string& id) const {
    // Writing, listing and removing all get their paths here, so this one check covers them.
    if (!isId(id)) {
        return std::nullopt;
    }
    return util::appendPath(folder_, id + std::string(extension));
}

std::optional<std::string> RecoveryStore::write(const std::string& id, const std::string& originalPath,
                                                const std::optional<FileSystem::ModDate>& fileDate,
                                                std::string_view text) const {
    const auto path = pathOf(id);
    if (!path) {
        return std::string("not a copy's name");
    }
    // Only this user may look into the folder: the copies hold the writer's text.
    if (g_mkdir_with_parents(folder_.c_str(), 0700) != 0) {
        return std::string(g_strerror(errno));
    }
    std::string bytes(magic);
    bytes += "path=" + util::percentEncodePath(originalPath) + "\n";
    bytes += "saved=" + std::to_string(static_cast<int64_t>(::time(nullptr))) + "\n";
    // The key is written even without a date; the parser takes the empty value as unknown.
    bytes += "file-date=";
    if (fileDate) {
        bytes += std::to_string(fileDate->seconds) + "." + std::to_string(fileDate->nanoseconds);
    }
    // The first line break closes the file-date line; the last two close the length line and the
    // header. The length counts bytes, not characters.
    bytes += "\nlength=" + std::to_string(text.size()) + "\n\n";
    bytes += text;
    return FileSystem::writeAtomically(*path, bytes);
}

std::vector<RecoveryStore::Entry> RecoveryStore::list() const {
    // What an interrupted write left behind goes first.
    FileSystem::removeStaleTemporaries(folder_);
    std::vector<Entry> entries;
    DIR* dir = ::opendir(folder_.c_str());
    // A folder that does not exist yet, as before the first failed save, simply gives no copies.
    if (!dir) {
        return entries;
    }
    while (const dirent* item = ::readdir(dir)) {
        const std::string_view name = item->d_name;
        if (!name.ends_with(extension)) {
            continue;
        }
        std::string id(name.substr(0, name.size() - extension.size()));
        const auto path = pathOf(id);
        if (!path) {
            continue;
        }
        // The extra 64 KiB leave room for the header, so a text of the full permitted size can
        // still be read back.
        auto read = util::readRegularFile(*path, util::maxTextFileBytes + 64 * 1024);
        if (const auto* bytes = std::get_if<std::string>(&read)) {
            if (auto entry = parse(std::move(id), *bytes)) {
                entries.push_back(std::move(*entry));
            }
        }
    }
    ::closedir(dir);
    // The directory gives its entries in no particular order, so copies written in the same second
    // are ordered by id to keep the list stable between calls.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.savedAt != b.savedAt ? a.savedAt > b.savedAt : a.id < b.id;
    });
    return entries;
}

void RecoveryStore::remove(const std::string& id) const {
    // An id that fails the check is ignored, and so is a copy that is already gone.
    if (const auto path = pathOf(id)) {
        ::unlink(path->c_str());
    }
}

} // namespace scrivlet
