#pragma once

#include <string_view>

#include "text/TextStyle.h"

namespace scrivlet::Markua {

// The editor's colour for a blurb class ("warning", "tip", …): the fixed sRGB colour the preview's
// style sheet gives that class, or the theme's syntax colour for a class without one of its own.
StyleColor colorForClass(std::string_view blurbClass);

} // namespace scrivlet::Markua
