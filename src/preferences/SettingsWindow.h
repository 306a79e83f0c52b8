#pragma once

#include <memory>
#include <vector>

#include <gtkmm/window.h>

#include "settings/Settings.h"
#include "util/Connections.h"

namespace scrivlet {

// The preferences window: every change is stored at once and everything that reads the setting
// follows; there is no OK or Apply. Made when it opens, gone when it closes; there is only one.
class SettingsWindow final {
public:
    // Opens the window over `parent`, or brings the one already open for `settings` forward; it
    // frees itself when closed.
    static Gtk::Window& open(Settings& settings, Gtk::Window* parent);

    ~SettingsWindow();
    SettingsWindow(const SettingsWindow&) = delete;
    SettingsWindow& operator=(const SettingsWindow&) = delete;

    // The value text beside the size slider: "16 pt".
    static std::string sizeText(double size);

private:
    explicit SettingsWindow(Settings& settings);
    void build();
    // Keeps `refresh` in step with the setting `key` while the window lives.
    void follow(Settings::Key key, std::function<void()> refresh);

    // The window open now, if any.
    static SettingsWindow* shown_;

    Settings& settings_;
    Gtk::Window* window_ = nullptr;
    Connections connections_;
};

} // namespace scrivlet
