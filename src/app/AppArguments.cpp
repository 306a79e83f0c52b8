/*
 * Turns the words of the command line into the paths to open and the action to take, or into a
 * message for the first option it doesn't know.
 */
#include "app/AppArguments.h"

namespace scrivlet {

const char* const appUsage = "Usage: scrivlet [PATH…]\n"
                             "\n"
                             "A calm Markdown editor for writing books. Opens the given folder, or the given file\n"
                             "in its folder; with no path, the folder and file open last time.\n"
                             "\n"
                             "  -h, --help       Show this help and quit\n"
                             "  -v, --version    Show the version and quit\n";

std::variant<AppArguments, AppArgumentError> parseAppArguments(const std::vector<std::string>& arguments) {
    AppArguments parsed;
    bool onlyPaths = false;
    for (const std::string& arg : arguments) {
        // An empty word and a lone "-" count as paths, and after "--" everything does: `-- -v`
        // yields the path "-v".
        if (onlyPaths || arg.empty() || arg.front() != '-' || arg == "-") {
            parsed.paths.push_back(arg);
        } else if (arg == "--") {
            onlyPaths = true;
        } else if (arg == "--help" || arg == "-h") {
            parsed.action = AppArguments::Action::help;
        } else if (arg == "--version" || arg == "-v") {
            // Help outranks version in either order: `-h -v` and `-v -h` both end as help.
            if (parsed.action != AppArguments::Action::help) {
                parsed.action = AppArguments::Action::version;
            }
        } else {
            // Paths and actions gathered so far are dropped with this return.
            return AppArgumentError{"unknown option " + arg + " (see scrivlet --help)"};
        }
    }
    return parsed;
}

} // namespace scrivlet
