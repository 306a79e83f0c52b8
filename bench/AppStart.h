#pragma once

// How the benchmarks that drive the app's window start: as the app itself starts.

#include <filesystem>
#include <string>

#include <adwaita.h>
#include <gtkmm/application.h>
#include <unistd.h>

#include "appearance/FontRegistration.h"
#include "preview/WebEngine.h"

namespace scrivlet::bench {

// The application `id`, with settings in memory, the web engine's module to be loaded on first
// use as in the app, libadwaita and the packaged fonts. Call it before any thread starts.
inline Glib::RefPtr<Gtk::Application> startAsTheApp(const std::string& id) {
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    WebEngine::prepareLoading();
    auto app = Gtk::Application::create(id, Gio::Application::Flags::NON_UNIQUE);
    adw_init();
    registerPackagedFonts();
    return app;
}

// An empty folder of this run's own in the temporary folder, named after `name`.
inline std::filesystem::path scratchFolder(const std::string& name) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("scrivlet-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    return folder;
}

} // namespace scrivlet::bench
