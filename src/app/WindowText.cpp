/*
 * Builds the main window's title and subtitle and the line under an image from the workspace's
 * current state. Nothing is kept between calls, so a text goes stale until its function is called
 * again after a change.
 */
#include "app/WindowText.h"

#include <sys/stat.h>

#include <glib.h>

#include "util/Paths.h"
#include "workspace/FileKind.h"
#include "workspace/Workspace.h"

namespace scrivlet::WindowText {

std::string title(const Workspace& workspace) {
    if (const auto& document = workspace.document()) {
        std::string name(util::lastComponent(document->path()));
        if (fileKindOf(name) == FileKind::markdown) {
            // "notes.md" becomes "notes". A dot in first place is left alone, since cutting there
            // would leave an empty title.
            if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
                name.resize(dot);
            }
        }
        return document->isDirty() ? name + " \u2022" : name;
    }
    if (const auto& image = workspace.imagePath()) {
        return std::string(util::lastComponent(*image));
    }
    if (const auto& root = workspace.rootFolder()) {
        return std::string(util::lastComponent(*root));
    }
    return "scrivlet";
}

std::string subtitle(const Workspace& workspace) {
    // An open document takes precedence over an image, in the same order as in title, so both
    // texts speak of the same file.
    const std::optional<std::string> file =
        workspace.document() ? std::optional(workspace.document()->path()) : workspace.imagePath();
    return file ? workspace.relativePath(util::parentPath(*file)) : std::string();
}

std::string imageInfo(const std::string& path, int width, int height) {
    std::string line(util::lastComponent(path));
    if (width > 0 && height > 0) {
        line += "  \u00b7  " + std::to_string(width) + " \u00d7 " + std::to_string(height) + " px";
    }
    struct stat info {};
    const auto bytes = ::stat(path.c_str(), &info) == 0 ? static_cast<guint64>(info.st_size) : 0;
    // g_format_size returns a newly allocated string, which is freed once it has been copied into
    // the line.
    gchar* size = g_format_size(bytes);
    line += "  \u00b7  " + std::string(size);
    g_free(size);
    return line;
}

} // namespace scrivlet::WindowText
