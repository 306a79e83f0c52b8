// scrivlet: a calm desktop Markdown editor for writing books.

#include <iostream>

#include "app/AppArguments.h"
#include "app/ScrivletApplication.h"
#include "preview/WebEngine.h"
#include "util/Allocator.h"

int main(int argc, char** argv) {
    // The command line is read before GTK starts, so --help and --version work without a display.
    const auto parsed = scrivlet::parseAppArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* error = std::get_if<scrivlet::AppArgumentError>(&parsed)) {
        std::cerr << "scrivlet: " << error->message << "\n";
        return 2;
    }
    const auto& arguments = std::get<scrivlet::AppArguments>(parsed);
    if (arguments.action == scrivlet::AppArguments::Action::help) {
        std::cout << scrivlet::appUsage;
        return 0;
    }
    if (arguments.action == scrivlet::AppArguments::Action::version) {
        std::cout << "scrivlet " << SCRIVLET_VERSION << "\n";
        return 0;
    }
    scrivlet::util::keepFreedMemory();
    scrivlet::WebEngine::preload();
    std::vector<char*> forwarded{argv[0]};
    std::vector<std::string> paths = arguments.paths;
    for (std::string& path : paths) {
        forwarded.push_back(path.data());
    }
    return scrivlet::ScrivletApplication::create()->run(static_cast<int>(forwarded.size()), forwarded.data());
}
