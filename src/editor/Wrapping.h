#pragma once

#include <optional>
#include <string_view>

#include "text/TextEdit.h"

namespace scrivlet::Wrapping {

// Bold, italic and code on the selection: `marker` ("**", "_", "`") around it.
// When the marker stands right before and right after the selection, both are removed and the
// same text stays selected; otherwise the selection is put between two markers and stays
// selected (an empty selection leaves the caret between them). `text` is the whole text in UTF-16
// units and `selection` lies within it. None in a plain-text file: there is nothing to format.
std::optional<SelectionEdit> toggleWrap(std::u16string_view text, TextRange selection, std::string_view marker,
                                        bool plainText);

} // namespace scrivlet::Wrapping
