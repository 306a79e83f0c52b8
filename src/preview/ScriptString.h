#pragma once

#include <string>
#include <string_view>

namespace scrivlet {

// A JavaScript string literal for any text (JSON, which JavaScript reads as it is).
std::string javaScriptString(std::string_view text);

} // namespace scrivlet
