/*
 * Checks a proposed name for a rename and works out which part of a name to preselect. The checks
 * on the text alone run first and the first failure decides the message; the disk is asked only
 * once the name is well formed.
 */
#include "workspace/FileNames.h"

#include "util/Paths.h"
#include "workspace/FileKind.h"

namespace scrivlet::FileNames {

namespace {

constexpr size_t maxNameBytes = 255;

std::string quoted(const std::string& name) { return "“" + util::displayText(name) + "”"; }

} // namespace

std::optional<std::string> problemWithNewName(const std::string& item, const std::string& name) {
    if (name.find_first_not_of(" \t") == std::string::npos) {
        return std::string("A name is needed.");
    }
    if (name == "." || name == "..") {
        return quoted(name) + " is not allowed as a name.";
    }
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos) {
        return std::string("A name can’t contain “/”.");
    }
    if (name.front() == '.') {
        return std::string("A name can’t start with “.”: the item would be hidden.");
    }
    // Counted in bytes, not characters: "é" in UTF-8 takes two.
    if (name.size() > maxNameBytes) {
        return std::string("The name is too long.");
    }
    const std::string target = util::appendPath(util::parentPath(item), name);
    // "notes.md" may become "notes.txt" but not "notes"; folders and files of unknown kind are
    // exempt.
    if (!util::isFolder(item) && fileKindOf(item) && !fileKindOf(name)) {
        return quoted(name) + " would not be shown here: keep an extension such as “.md”.";
    }
    if (target != item && util::exists(target)) {
        return quoted(name) + " already exists in this folder.";
    }
    return std::nullopt;
}

size_t renameSelectionLength(const std::string& name, bool isFolder) {
    const size_t dot = name.rfind('.');
    // "notes.md" selects 5 bytes; ".env" has its only dot in front and is selected whole.
    if (isFolder || dot == std::string::npos || dot == 0) {
        return name.size();
    }
    return dot;
}

} // namespace scrivlet::FileNames
