#pragma once

#include <string>
#include <variant>
#include <vector>

namespace scrivlet {

// The command line of the scrivlet app: `scrivlet [PATH…]`, `--version`, `--help`.
struct AppArguments {
    enum class Action { run, version, help };
    Action action = Action::run;
    std::vector<std::string> paths;
};

struct AppArgumentError {
    std::string message;
};

std::variant<AppArguments, AppArgumentError> parseAppArguments(const std::vector<std::string>& arguments);

extern const char* const appUsage;

} // namespace scrivlet
