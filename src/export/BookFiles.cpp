/*
 * Decides whether a picture lies in the book's folder, and replaces a file by renaming a finished
 * one over it. `begin` checks the folder and picks a name but creates nothing; the caller writes
 * to `temporary()` and then calls `commit`. A non-empty `temporary_` marks a file this object
 * still has to remove.
 */
#include "export/BookFiles.h"

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <glib.h>
#include <unistd.h>

#include "book/BookPage.h"
#include "util/Paths.h"

namespace scrivlet::BookFiles {

std::variant<std::string, LeftOut> locatePicture(const std::string& source, const std::string& folder,
                                                 const std::string& entry) {
    if (!source.starts_with("file://")) {
        // The rest are remote or missing.
        return LeftOut{entry + ": the picture " + source +
                       (BookPage::hasScheme(source) ? " is not in the book's folder" : " is missing") + "; left out"};
    }
    const auto decoded = util::percentDecode(std::string_view(source).substr(7));
    const auto real = decoded ? util::realPath(*decoded) : std::nullopt;
    const std::string shown = decoded.value_or(source);
    if (!real) {
        return LeftOut{entry + ": the picture " + shown + " is missing; left out"};
    }
    // The added slash keeps "/books/one-old/a.png" from passing as inside "/books/one".
    if (!real->starts_with(folder + "/")) {
        return LeftOut{entry + ": the picture " + shown + " is outside the book's folder; left out"};
    }
    return *real;
}

Replacement::Replacement(std::string destination, std::string temporary)
    : destination_(std::move(destination)), temporary_(std::move(temporary)) {}

Replacement::Replacement(Replacement&& other) noexcept
    : destination_(std::move(other.destination_)), temporary_(std::move(other.temporary_)) {
    // A moved-from string may still hold its text, so it is cleared; otherwise the other object's
    // destructor would remove the file that now belongs here.
    other.temporary_.clear();
}

Replacement& Replacement::operator=(Replacement&& other) noexcept {
    if (this != &other) {
        // An uncommitted file held so far would be left behind once its name is overwritten.
        if (!temporary_.empty()) {
            std::remove(temporary_.c_str());
        }
        destination_ = std::move(other.destination_);
        temporary_ = std::move(other.temporary_);
        other.temporary_.clear();
    }
    return *this;
}

Replacement::~Replacement() {
    if (!temporary_.empty()) {
        std::remove(temporary_.c_str());
    }
}

std::optional<Replacement> Replacement::begin(const std::string& destination, std::string& error) {
    // The temporary file goes in the destination's own folder because rename does not work across
    // file systems.
    const std::string folder = util::parentPath(util::absolutePath(destination));
    if (!util::isFolder(folder)) {
        error = "can't write in " + folder + ": no such folder";
        return std::nullopt;
    }
    if (::access(folder.c_str(), W_OK) != 0) {
        error = "can't write in " + folder + ": " + g_strerror(errno);
        return std::nullopt;
    }
    // Hidden, and unique to this process and export.
    static std::atomic<int> serial = 0;
    const std::string name = ".scrivlet-export-" + std::to_string(::getpid()) + "-" + std::to_string(++serial) + ".part";
    return Replacement(destination, util::appendPath(folder, name));
}

std::optional<std::string> Replacement::commit() {
    if (std::rename(temporary_.c_str(), destination_.c_str()) != 0) {
        return "can't replace " + destination_ + ": " + g_strerror(errno);
    }
    // Cleared only after the rename succeeded; after a failure the destructor still removes the
    // temporary file.
    temporary_.clear();
    return std::nullopt;
}

} // namespace scrivlet::BookFiles
