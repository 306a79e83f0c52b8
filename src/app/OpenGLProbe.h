#pragma once

#include <optional>
#include <string>

namespace scrivlet {

// The name of the OpenGL renderer GTK would draw with on the default display ("llvmpipe (LLVM
// 15.0.6, 256 bits)"), or none when no OpenGL context can be made. Call it after GTK has opened
// the display and before the first window is shown.
std::optional<std::string> openGLRendererName();

} // namespace scrivlet
