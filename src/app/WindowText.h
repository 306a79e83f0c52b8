#pragma once

#include <cstdint>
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

} // namespace WindowText
} // namespace scrivlet
