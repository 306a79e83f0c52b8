/*
 * Searches the blurb kinds in order; a kind that matches but has no colour does not end the
 * search.
 */
#include "editor/BlurbColors.h"

#include "rendering/Markua.h"

namespace scrivlet::Markua {

StyleColor colorForClass(std::string_view blurbClass) {
    for (const BlurbKind& kind : blurbKinds()) {
        if (kind.cssClass == blurbClass && kind.rgb) {
            return StyleColor::fixed(*kind.rgb);
        }
    }
    return StyleColor::of(ColorField::syntax);
}

} // namespace scrivlet::Markua
