/*
 * Turns the argument list into one RenderOptions, or into the first UsageError met, in a single
 * pass from left to right.
 */
#include "app/RenderOptions.h"

namespace scrivlet {

const char* const renderUsage = "usage: scrivlet-render [--no-line-breaks] [--source] [--root DIR] [FILE | -]\n";

std::variant<RenderOptions, UsageError> parseRenderOptions(const std::vector<std::string>& arguments) {
    RenderOptions options;
    bool haveInput = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after the help flag, so a later unknown option still yields a
            // UsageError.
            options.help = true;
        } else if (arg == "--no-line-breaks") {
            options.keepLineBreaks = false;
        } else if (arg == "--source") {
            options.source = true;
        } else if (arg == "--root") {
            if (i + 1 == arguments.size()) {
                return UsageError{"--root needs a folder"};
            }
            // Takes the next argument whatever it looks like: with "--root --source", the folder
            // is "--source" and the source flag stays off.
            options.root = arguments[++i];
        } else if (arg.size() > 1 && arg.front() == '-') {
            return UsageError{"unknown option " + arg};
        } else if (haveInput) {
            return UsageError{"only one file can be rendered at a time"};
        } else {
            // A lone "-" lands here too, because the option test above asks for more than one
            // character.
            options.input = arg;
            haveInput = true;
        }
    }
    return options;
}

} // namespace scrivlet
