#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "settings/AppTheme.h"
#include "settings/FontFamily.h"
#include "settings/ViewMode.h"

namespace scrivlet {

// The command line of scrivlet-render.
struct RenderOptions {
    bool keepLineBreaks = true;
    bool source = false;
    std::optional<std::string> root;
    // The file to render; "-" is standard input.
    std::string input = "-";
    bool help = false;
    // A whole standalone page instead of the fragment, with its look.
    bool page = false;
    // Local pictures travel inside the output as data URLs.
    bool embedImages = false;
    // The whole book of this folder (or of its "manuscript" folder) as one self-contained page.
    std::optional<std::string> book;
    // With `book`: the book as an EPUB file at this path instead of a page on standard output.
    std::optional<std::string> epub;
    std::optional<std::string> title;
    std::optional<std::string> author;
    std::optional<std::string> language;
    bool keepWritersNotes = false;
    AppTheme theme = AppTheme::system;
    FontFamily family = FontFamily::quattro;
    double fontSize = 16.0;
    LineWidth width = LineWidth::medium;
};

struct UsageError {
    std::string message;
};

std::variant<RenderOptions, UsageError> parseRenderOptions(const std::vector<std::string>& arguments);

extern const char* const renderUsage;

} // namespace scrivlet
