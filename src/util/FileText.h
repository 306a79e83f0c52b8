#pragma once

#include <string>
#include <variant>

namespace scrivlet::util {

// Why a text file could not be read, in words for the user.
struct ReadError {
    std::string reason;
};

// Reads a whole file as UTF-8 text. Folders, unreadable files and bytes that are not UTF-8 are
// errors.
std::variant<std::string, ReadError> readTextFile(const std::string& path);

} // namespace scrivlet::util
