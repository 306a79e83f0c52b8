#pragma once

#include <string>
#include <string_view>

namespace scrivlet {

// HTML text escaping: "&", "<", ">" and the double quote become entities; everything else,
// the apostrophe included, is copied unchanged.
std::string escape(std::string_view text);

// Appends the escaped `text` to `out`.
void appendEscaped(std::string& out, std::string_view text);

} // namespace scrivlet
