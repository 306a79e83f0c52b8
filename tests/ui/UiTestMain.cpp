// Tests that need a display: run under Xvfb (scripts/run-gui-test).

#include <gtest/gtest.h>

#include <adwaita.h>
#include <gtk/gtk.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    gtk_init();
    adw_init();
    return RUN_ALL_TESTS();
}
