#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace scrivlet {

// GTK draws windows through OpenGL when it can. Without a graphics processor, OpenGL is a software
// rasterizer that takes several times the processor time and memory of GTK's cairo renderer.

// The renderer to ask GTK for ("cairo"), or none to leave GTK its own choice. `userChoice` is the
// value of GSK_RENDERER, which always wins; `hasRenderNode` whether a DRM render node exists;
// `glRenderer` the OpenGL renderer's name when it is known ("llvmpipe (LLVM 15.0.6, 256 bits)").
std::optional<std::string> chooseRenderer(std::optional<std::string_view> userChoice, bool hasRenderNode,
                                          std::optional<std::string_view> glRenderer);

// Whether `driFolder` holds a DRM render node ("renderD128"), the device a graphics processor's
// OpenGL driver draws through.
bool hasRenderNode(const std::string& driFolder = "/dev/dri");

} // namespace scrivlet
