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

// Writes `contents` to `path` so that the file always holds either its old or its complete new
// content: a temporary file in the same folder is written, flushed to disk and renamed over the
// target. The target's permission bits are kept; a missing target is created. On failure the
// result is the reason, in words.
std::optional<std::string> writeAtomically(const std::string& path, std::string_view contents);

} // namespace scrivlet::FileSystem
