#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace scrivlet {

// The command line of scrivlet-render.
struct RenderOptions {
    bool keepLineBreaks = true;
    bool source = false;
    std::optional<std::string> root;
    // The file to render; "-" is standard input.
    std::string input = "-";
    bool help = false;
};

struct UsageError {
    std::string message;
};

std::variant<RenderOptions, UsageError> parseRenderOptions(const std::vector<std::string>& arguments);

extern const char* const renderUsage;

} // namespace scrivlet
