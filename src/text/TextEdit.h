#pragma once

#include <string>

#include "text/TextSystem.h"

namespace scrivlet {

// One replacement of the editor's text: `range` (UTF-16 units) becomes `replacement` (UTF-8).
struct TextEdit {
    TextRange range;
    std::string replacement;
    bool operator==(const TextEdit&) const = default;
};

// An edit and the selection to set once it is made (positions in the edited text).
struct SelectionEdit {
    TextEdit edit;
    TextRange selection;
    bool operator==(const SelectionEdit&) const = default;
};

} // namespace scrivlet
