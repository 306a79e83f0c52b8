#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>

#include "util/PageAllocator.h"

namespace scrivlet::util {

// Why a file could not be read, in words for the user ("not valid UTF-8 text"), to follow "name: ".
struct ReadError {
    std::string reason;
};

// The largest text file the editor opens, and the largest file read for any other purpose
// (pictures, fonts, media for the preview).
inline constexpr size_t maxTextFileBytes = size_t{32} << 20;
inline constexpr size_t maxMediaFileBytes = size_t{64} << 20;

// Why `path` cannot be read as a regular file of at most `maxBytes`; none when it can. Looks
// without opening.
std::optional<ReadError> checkRegularFile(const std::string& path, size_t maxBytes);

// Reads a whole regular file of at most `maxBytes`. Folders, FIFOs, sockets and devices are
// refused without blocking and without reading from them.
std::variant<std::string, ReadError> readRegularFile(const std::string& path, size_t maxBytes);

// Reads a whole regular file as UTF-8 text, up to `maxTextFileBytes`. Bytes that are not UTF-8
// are an error, and so is a NUL byte: no text view can hold one, and a view that drops it would
// write the text back without it.
std::variant<std::string, ReadError> readTextFile(const std::string& path);

// A text read for a moment on a worker thread, in pages of its own that go back to the system
// with it: the thread's heap would keep the size of the longest text it ever read.
using AsideText = std::basic_string<char, std::char_traits<char>, PageAllocator<char>>;
std::variant<AsideText, ReadError> readTextFileAside(const std::string& path);

// Whether `path` names a regular file (following links).
bool isRegularFile(const std::string& path);

} // namespace scrivlet::util
