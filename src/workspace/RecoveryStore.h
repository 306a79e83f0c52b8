#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/FileSystem.h"

namespace scrivlet {

// Copies of unsaved text that could not be saved where it belongs, kept in a folder of the
// application's own so that neither a quit nor a crash loses it. One file per copy, named by an
// id made here (hex digits and dashes), so no name can reach outside the folder. Each copy is
// written whole or not at all; unreadable, partial or foreign files are passed over.
class RecoveryStore final {
public:
    struct Entry {
        std::string id;
        // The file the text belongs to.
        std::string originalPath;
        // When the copy was written, in seconds since 1970.
        int64_t savedAt = 0;
        // The file's modification date as the text's editor last knew it; none when unknown.
        std::optional<FileSystem::ModDate> fileDate;
        std::string text;
    };

    explicit RecoveryStore(std::string folder) : folder_(std::move(folder)) {}
    // The application's data folder (XDG data home) + "scrivlet/recovery".
    static std::string defaultFolder();
    // A fresh id for a new copy.
    static std::string newId();

    const std::string& folder() const { return folder_; }
    // Writes the copy `entry.id` (replacing an earlier one of that id), dated now. The reason on
    // failure.
    std::optional<std::string> write(const std::string& id, const std::string& originalPath,
                                     const std::optional<FileSystem::ModDate>& fileDate, std::string_view text) const;
    // The readable copies, newest first.
    std::vector<Entry> list() const;
    void remove(const std::string& id) const;

private:
    std::optional<std::string> pathOf(const std::string& id) const;

    std::string folder_;
};

} // namespace scrivlet
