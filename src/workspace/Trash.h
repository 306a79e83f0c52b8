#pragma once

#include <optional>
#include <string>
#include <variant>

namespace scrivlet {

// The desktop's trash (the freedesktop.org trash that file managers show), never a deletion.
namespace Trash {

// Where a trashed file or folder went, so that it can be put back.
struct Item {
    std::string originalPath;
    std::string trashedPath; // inside the trash's files/ folder
    std::string infoPath;    // its .trashinfo record
};

// Moves `path` to the trash. The item, or the reason it stayed where it is.
std::variant<Item, std::string> moveToTrash(const std::string& path);

// Moves the item back to its original place; never over something that took the name meanwhile.
// The reason on failure.
std::optional<std::string> restore(const Item& item);

} // namespace Trash
} // namespace scrivlet
