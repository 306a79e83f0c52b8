#pragma once

#include <string_view>

#include "editor/LinePainter.h"
#include "text/LineMatcher.h"

namespace scrivlet {

// The inline stage of styling one line, after its block stage: HTML comments, code spans, inline
// images, links, reference links, bare addresses, emphasis, strikethrough, highlights, writer's
// notes and footnote references, painted in that order over what is already there. Markers are
// hidden when `hide` is set (the line is away from the caret with syntax hiding on), otherwise
// drawn in the syntax colour. Some constructs claim their range so that later passes leave it alone.
void styleInline(std::string_view text, bool hide, LinePainter& painter, LineMatcher& matcher);

} // namespace scrivlet
