// scrivlet: a calm desktop Markdown editor for writing books.

#include <chrono>
#include <cstdlib>
#include <iostream>

#include "app/AppArguments.h"
#include "app/OpenCheck.h"
#include "app/OpenGLProbe.h"
#include "app/PrimaryInstance.h"
#include "app/RendererChoice.h"
#include "app/ScrivletApplication.h"
#include "editor/SharedDictionary.h"
#include "preview/WebEngine.h"
#include "util/Allocator.h"

namespace {

// A line on standard error for each path the app cannot open. They are opened all the same: the
// window says why, which is all a writer who opened the file from the desktop gets to see.
void reportUnopenable(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        if (const auto problem = scrivlet::openProblem(path)) {
            std::cerr << "scrivlet: can't open \"" << path << "\": " << problem->reason << "\n";
        }
    }
}

void useRenderer(const std::optional<std::string>& renderer) {
    if (renderer) {
        ::setenv("GSK_RENDERER", renderer->c_str(), 1);
    }
}

// GTK reads GSK_RENDERER once, when it makes the first window's renderer, so the choice is made
// before any window: without a render node before GTK starts; with one, once GTK has opened the
// display and the OpenGL driver can tell its name.
void chooseRendererFor(scrivlet::ScrivletApplication& app) {
    const char* user = std::getenv("GSK_RENDERER");
    if (user && *user) {
        return;
    }
    const bool renderNode = scrivlet::hasRenderNode();
    useRenderer(scrivlet::chooseRenderer(std::nullopt, renderNode, std::nullopt));
    if (renderNode) {
        app.signal_startup().connect(
            [] { useRenderer(scrivlet::chooseRenderer(std::nullopt, true, scrivlet::openGLRendererName())); });
    }
}

} // namespace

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
    // Checked before any hand-over, so the line reaches the terminal of this launch. The running
    // instance reads none of them in a way that could stall on a pipe.
    reportUnopenable(arguments.paths);
    std::vector<std::string> paths = arguments.paths;
    scrivlet::util::keepFreedMemory();
    scrivlet::WebEngine::prepareLoading();
    // Without a graphics processor GDK would still set OpenGL up when it opens the display, loading
    // Mesa's software rasterizer and LLVM for nothing (cairo draws): 22-27 MB of the app's memory.
    // GTK starts, and reads the variable, as the application is made; the programs the app starts
    // later (the web engine's processes) get the environment as it was.
    const char* gdkDebug = std::getenv("GDK_DEBUG");
    const bool withoutOpenGL = !(gdkDebug && *gdkDebug) && !scrivlet::hasRenderNode();
    if (withoutOpenGL) {
        ::setenv("GDK_DEBUG", "gl-disable", 1);
    }
    auto app = scrivlet::ScrivletApplication::create();
    if (withoutOpenGL) {
        ::unsetenv("GDK_DEBUG");
    }
    chooseRendererFor(*app);
    using namespace std::chrono_literals;
    if (scrivlet::runningInstanceIsUnresponsive(scrivlet::ScrivletApplication::id, 3s)) {
        std::cerr << "scrivlet: the running scrivlet does not answer; opening a window of its own\n";
        app->set_flags(app->get_flags() | Gio::Application::Flags::NON_UNIQUE);
    }
    std::vector<char*> forwarded{argv[0]};
    for (std::string& path : paths) {
        forwarded.push_back(path.data());
    }
    const int status = app->run(static_cast<int>(forwarded.size()), forwarded.data());
    scrivlet::SharedDictionary::waitForLoading();
    return status;
}
