#pragma once

#include <optional>

#include "text/LineTable.h"
#include "text/TextSystem.h"

namespace scrivlet::PlaceholderJump {

// The writer's note ("[TODO: …]", Markua's placeholder pattern) to select next: the first one
// that starts at or after the end of `selection`, or else the first of the text. None when the
// text has no note. Notes never span lines; each line's matching work is bounded, as the styler's
// is, so a pathological line cannot stall the jump.
std::optional<TextRange> nextPlaceholder(const LineTable& text, TextRange selection);

} // namespace scrivlet::PlaceholderJump
