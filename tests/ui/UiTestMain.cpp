// Tests that need a display: run under Xvfb (scripts/run-gui-test).

#include <gtest/gtest.h>

#include <adwaita.h>
#include <gtk/gtk.h>
#include <gtkmm/application.h>

#include "Warnings.h"
#include "editor/SharedDictionary.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    scrivlet::test::recordWarnings();
    // Making the application object initialises GTK and its C++ wrappers; it is never run.
    auto app = Gtk::Application::create("org.scrivlet.Tests", Gio::Application::Flags::NON_UNIQUE);
    adw_init();
    // A blinking caret may be off at the moment a test looks at the drawn view, the later the
    // busier the machine; blinking itself is tested on the scheduler's clock.
    g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", FALSE, nullptr);
    const int status = RUN_ALL_TESTS();
    scrivlet::SharedDictionary::waitForLoading();
    return status;
}
