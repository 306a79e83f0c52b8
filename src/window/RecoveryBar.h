#pragma once

#include <memory>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>

#include "util/Connections.h"
#include "workspace/Workspace.h"

namespace scrivlet {

// The line across the top of the detail area that offers text an earlier run could not save,
// newest first, one at a time: "Open" puts it back where it can be saved, "Discard" drops it
// (the application's "open-recovered" and "discard-recovered" actions).
class RecoveryBar final : public Gtk::Revealer {
public:
    explicit RecoveryBar(std::shared_ptr<Workspace> workspace);

private:
    void refresh();

    std::shared_ptr<Workspace> workspace_;
    Gtk::Box box_{Gtk::Orientation::HORIZONTAL, 12};
    Gtk::Label text_;
    Gtk::Button discard_{"Discard"};
    Gtk::Button open_{"Open"};
    Connections connections_;
};

} // namespace scrivlet
