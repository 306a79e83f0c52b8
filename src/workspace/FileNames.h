#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace scrivlet::FileNames {

// Why `item` (a file or folder) can't be renamed to `name` in its folder, as a sentence for the
// writer; none when the name will do. Keeping the current name is fine. A file that the tree shows
// must keep a kind the tree shows, or it would vanish from the sidebar.
std::optional<std::string> problemWithNewName(const std::string& item, const std::string& name);

// How much of `name` an inline rename selects at first: a file's name up to its extension, all of
// a folder's name.
size_t renameSelectionLength(const std::string& name, bool isFolder);

} // namespace scrivlet::FileNames
