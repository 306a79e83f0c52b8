#include "workspace/FileTreeLoader.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <utility>

#include <unicode/coll.h>

#include "util/Paths.h"

namespace scrivlet::FileTreeLoader {

namespace {

constexpr std::array<std::string_view, 7> skippedFolders = {"node_modules", "build", "DerivedData", "Pods",
                                                            ".build",       "dist",  "out"};

// One per thread: the tree is read on a worker thread as well as on the main thread.
const icu::Collator& collator() {
    thread_local const std::unique_ptr<icu::Collator> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        // The POSIX locale collates like strcmp; writers expect natural order there too.
        icu::Locale locale = icu::Locale::getDefault();
        if (std::string_view(locale.getVariant()) == "POSIX") {
            locale = icu::Locale::getRoot();
        }
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status)) {
            std::abort();
        }
        c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        c->setStrength(icu::Collator::TERTIARY);
        return c;
    }();
    return *instance;
}

using FolderId = std::pair<dev_t, ino_t>;

std::vector<FileNode> loadFolder(const std::string& folder, std::set<FolderId>& visited) {
    struct stat self {};
    // A symbolic link can lead back to a folder above; a folder is walked once at most.
    if (::stat(folder.c_str(), &self) != 0 || !visited.insert({self.st_dev, self.st_ino}).second) {
        return {};
    }
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        return {};
    }
    std::vector<FileNode> folders;
    std::vector<FileNode> files;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.empty() || name.front() == '.') {
            continue;
        }
        const std::string path = util::appendPath(folder, name);
        // The listing says what most entries are; links and unknown types are asked about
        // (a link to a folder is a folder).
        const bool isDirectory =
            entry->d_type == DT_DIR || ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) && util::isFolder(path));
        if (isDirectory) {
            if (isSkippedFolder(name)) {
                continue;
            }
            std::vector<FileNode> children = loadFolder(path, visited);
            if (!children.empty()) {
                folders.push_back({path, FileKind::folder, std::move(children)});
            }
        } else if (auto kind = fileKindOf(name)) {
            files.push_back({path, *kind, std::nullopt});
        }
    }
    ::closedir(dir);
    auto byName = [](const FileNode& a, const FileNode& b) {
        return namesAscending(util::lastComponent(a.path), util::lastComponent(b.path));
    };
    std::stable_sort(folders.begin(), folders.end(), byName);
    std::stable_sort(files.begin(), files.end(), byName);
    folders.insert(folders.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
    return folders;
}

} // namespace

bool isSkippedFolder(std::string_view name) {
    return std::find(skippedFolders.begin(), skippedFolders.end(), name) != skippedFolders.end();
}

bool namesAscending(std::string_view a, std::string_view b) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult order =
        collator().compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                               icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_SUCCESS(status) && order != UCOL_EQUAL) {
        return order == UCOL_LESS;
    }
    return a < b;
}

std::vector<FileNode> load(const std::string& folder) {
    std::set<FolderId> visited;
    return loadFolder(folder, visited);
}

} // namespace scrivlet::FileTreeLoader
