#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// File-system helpers for the workspace: modification dates at full precision, existence, and
// atomic whole-file writes.
namespace scrivlet::FileSystem {

// A file's content-modification time, to the nanosecond.
struct ModDate {
    int64_t seconds = 0;
    int64_t nanoseconds = 0;
    bool operator==(const ModDate&) const = default;
};

std::optional<ModDate> modDate(const std::string& path);

// What a file or folder is, independent of its name: it stays the same across renames and
// moves within one file system, which is how a moved file is found again.
struct FileId {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileId&) const = default;
};

std::optional<FileId> fileId(const std::string& path);

// The entry of `folder` (not below it) that is the file or folder `id`; none when there is none.
std::optional<std::string> findInFolder(const std::string& folder, const FileId& id);

// False when the file exists and nobody may write to it: no write permission bit is set, or this
// user may not write it. A missing file counts as writable (saving creates it).
bool isWritable(const std::string& path);

// Keeps what is in the file at `path` now under a new name beside it, "<stem>.outside-edit-
// <stamp><extension>" (made unique with "-2", "-3"…), so that it sorts next to the original and
// says what it is; a name near the file system's limit is shortened at the end of its stem. A
// hard link where the file system allows one, else a copy. Returns the new path, or none when
// nothing could be kept.
std::optional<std::string> keepCopyBeside(const std::string& path, const std::string& stamp);

// The name the atomic write gives its temporary file for `path`, and whether a file name is one
// of those.
bool isTemporaryName(std::string_view name);

// Removes, below `folder`, temporary files that an interrupted atomic write left behind and that
// nothing has written to for `minimumAge` seconds. Returns how many were removed.
int removeStaleTemporaries(const std::string& folder, double minimumAge = 60);

// Writes `contents` to `path` so that the file always holds either its old or its complete new
// content: a temporary file in the same folder is written, flushed to disk and renamed over the
// target. Every name the file system takes can be written: the temporary file's name is
// shortened when needed. The target's permission bits are kept; a missing target is created. A
// target without write permission is never replaced. On failure the result is the reason, in words.
std::optional<std::string> writeAtomically(const std::string& path, std::string_view contents);

} // namespace scrivlet::FileSystem
