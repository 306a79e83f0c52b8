/*
 * Words what the window tells the writer about the workspace, from its title to its warnings.
 * Nothing is kept between calls: the text reflects the state at that moment, so callers ask again
 * after a change, as the recovery bar does when the recovered texts change. Where several states
 * hold at once, the order of the checks decides which one is told. An empty optional means there
 * is nothing to show.
 */
#include "window/WindowText.h"

#include <sys/stat.h>

#include <glib.h>

#include "util/Paths.h"
#include "workspace/FileKind.h"
#include "workspace/Workspace.h"

namespace scrivlet::WindowText {

// An open document names the window before an image does, and an image before the folder.
std::string title(const Workspace& workspace) {
    if (const auto& document = workspace.document()) {
        std::string name = util::displayName(document->path());
        if (fileKindOf(document->path()) == FileKind::markdown) {
            // Cuts at the last dot only, so "notes.v2.md" becomes "notes.v2". A name whose only
            // dot comes first stays whole, as it would otherwise end up empty.
            if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
                name.resize(dot);
            }
        }
        return document->isDirty() ? name + " \u2022" : name;
    }
    if (const auto& image = workspace.imagePath()) {
        return util::displayName(*image);
    }
    if (const auto& root = workspace.rootFolder()) {
        return util::displayName(*root);
    }
    return "scrivlet";
}

std::string subtitle(const Workspace& workspace) {
    const std::optional<std::string> file =
        workspace.document() ? std::optional(workspace.document()->path()) : workspace.imagePath();
    return file ? util::displayText(workspace.relativePath(util::parentPath(*file))) : std::string();
}

std::string imageInfo(const std::string& path, int width, int height) {
    std::string line = util::displayName(path);
    // Without both dimensions the line goes from the name straight to the file size.
    if (width > 0 && height > 0) {
        line += "  \u00b7  " + std::to_string(width) + " \u00d7 " + std::to_string(height) + " px";
    }
    struct stat info {};
    // A file that can't be examined counts as 0 bytes, so the line still ends in a size.
    const auto bytes = ::stat(path.c_str(), &info) == 0 ? static_cast<guint64>(info.st_size) : 0;
    gchar* size = g_format_size(bytes);
    line += "  \u00b7  " + std::string(size);
    g_free(size);
    return line;
}

namespace {

// A file's name as the writer reads it, in quotes.
std::string quoted(const std::string& path) { return "\u201c" + util::displayName(path) + "\u201d"; }

} // namespace

// One banner at a time: a failed save hides the read-only notice, which in turn hides the kept
// copy. The lower ones surface on a later call, once those above no longer hold.
std::optional<Banner> banner(const Workspace& workspace) {
    const auto& document = workspace.document();
    if (!document) {
        return std::nullopt;
    }
    const std::string name = quoted(document->path());
    if (const auto& error = document->saveError()) {
        // The error stands inside a sentence that gets its full stop here, so it should come
        // without one.
        return Banner{"Your changes to " + name + " could not be saved: " + *error +
                          ". They are still here; save them elsewhere to keep them.",
                      Banner::Tone::warning, Banner::Action::saveAs, "Save As\u2026", false};
    }
    if (document->isReadOnly()) {
        return Banner{name + " is read-only: changes can't be saved there.", Banner::Tone::information,
                      Banner::Action::none, "", false};
    }
    if (const auto& copy = document->keptCopy()) {
        return Banner{"Another program changed " + name +
                          " while you were writing. Your text was saved; the other "
                          "version is kept beside it as " +
                          quoted(*copy) + ".",
                      Banner::Tone::information, Banner::Action::openKeptCopy, "Open It", true};
    }
    return std::nullopt;
}

std::optional<std::string> recoveryOffer(const Workspace& workspace) {
    const auto& offers = workspace.recoveredTexts();
    if (offers.empty()) {
        return std::nullopt;
    }
    const auto& newest = offers.front();
    // Null when the time is out of GLib's range; the offer then says "an earlier session".
    // `g_free` accepts the null date that follows, but `g_date_time_unref` needs the check.
    GDateTime* saved = g_date_time_new_from_unix_local(newest.savedAt);
    gchar* date = saved ? g_date_time_format(saved, "%-d %B %Y, %H:%M") : nullptr;
    std::string offer = "Recovered text of " + quoted(newest.originalPath) + " from " +
                        (date ? date : "an earlier session") + ". It could not be saved before scrivlet ended.";
    g_free(date);
    if (saved) {
        g_date_time_unref(saved);
    }
    return offer;
}

std::optional<std::string> openFailure(const Workspace& workspace) {
    const auto& failure = workspace.openFailure();
    // An open document silences an earlier failure, even if the workspace still holds it.
    if (!failure || workspace.document()) {
        return std::nullopt;
    }
    return quoted(failure->path) + " can't be opened: " + failure->reason + ".";
}

std::string unsavedHeading(const Workspace& workspace) {
    const auto& document = workspace.document();
    return document ? "Save Changes to " + quoted(document->path()) + "?" : "Unsaved Changes";
}

std::string unsavedBody(const Workspace& workspace) {
    const auto& document = workspace.document();
    // The fallback fits the same parentheses as a real error, so the text also reads whole without
    // a document.
    const std::string reason = document && document->saveError() ? *document->saveError() : "the file can't be written";
    return "Your latest changes could not be saved (" + reason +
           "). If you go on without saving them elsewhere, they are lost.";
}

} // namespace scrivlet::WindowText
