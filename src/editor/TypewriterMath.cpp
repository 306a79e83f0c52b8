/*
 * Subtracts half the viewport from the line's middle: top 1000, height 20, viewport 600 give 710.
 */
#include "editor/TypewriterMath.h"

#include <algorithm>

namespace scrivlet::TypewriterMath {

double centeredScrollOffset(double lineTop, double lineHeight, double viewportHeight) {
    return std::max(lineTop + lineHeight * 0.5 - viewportHeight * 0.5, 0.0);
}

} // namespace scrivlet::TypewriterMath
