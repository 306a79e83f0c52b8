#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace scrivlet {

class Workspace;

// The texts of the main window that follow from the workspace.
namespace WindowText {

// The open document's name (Markdown without its extension, " •" while unsaved), else the
// image's name, else the folder's name, else "scrivlet".
std::string title(const Workspace& workspace);
// The folder of the open document or image, relative to the root; empty when nothing is open.
std::string subtitle(const Workspace& workspace);
// "name  ·  W × H px  ·  size" under an image; parts that are unknown are left out.
std::string imageInfo(const std::string& path, int width, int height);

// The line across the top of the document that tells the writer what became of their words.
struct Banner {
    enum class Action { none, saveAs, openKeptCopy };
    enum class Tone { warning, information };
    std::string message;
    Tone tone = Tone::warning;
    // The button beside the message, and its label.
    Action action = Action::none;
    std::string actionLabel;
    bool dismissible = false;
    bool operator==(const Banner&) const = default;
};
// A failed save comes first, then a read-only file, then a version of another program kept
// beside the file. None when all is well.
std::optional<Banner> banner(const Workspace& workspace);

// The offer of a text an earlier run could not save: "Recovered text of “name” from date."; none
// when there is nothing to offer.
std::optional<std::string> recoveryOffer(const Workspace& workspace);

// What the detail area says when the selected file could not be opened; none when it could.
std::optional<std::string> openFailure(const Workspace& workspace);

// The question asked before unsaved edits would be lost: the heading and the body.
std::string unsavedHeading(const Workspace& workspace);
std::string unsavedBody(const Workspace& workspace);

} // namespace WindowText
} // namespace scrivlet
