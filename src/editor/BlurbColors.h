#pragma once

#include <string_view>

#include "text/TextStyle.h"

namespace scrivlet::Markua {

// The editor's colour for a blurb class ("warning", "tip", …): the kind's own sRGB colour, as the
// preview shows it, or the theme's syntax colour for a class without one of its own.
StyleColor colorForClass(std::string_view blurbClass);

} // namespace scrivlet::Markua
