#pragma once

namespace scrivlet::TypewriterMath {

// Typewriter scrolling: the vertical scroll offset that puts the middle of the caret's line
// (`lineTop`, `lineHeight`, measured from the top of the scrolled content) in the middle of a
// viewport `viewportHeight` high; never above the content's top (0).
double centeredScrollOffset(double lineTop, double lineHeight, double viewportHeight);

} // namespace scrivlet::TypewriterMath
