#pragma once

#include <string>

#include <adwaita.h>

// Toasts that say why something did not happen: such a reason is read whole or not at all.
namespace scrivlet::Toasts {

// A toast for `message` (plain text, not markup) that wraps onto further lines instead of being
// cut, at most `maxLineChars` characters a line, so it fits a window of the smallest size. The
// caller owns the returned floating reference until an overlay takes it.
inline constexpr int maxLineChars = 60;
AdwToast* create(const std::string& message);

} // namespace scrivlet::Toasts
