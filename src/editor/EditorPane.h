#pragma once

#include <gtkmm/scrolledwindow.h>

#include "editor/EditorCoordinator.h"
#include "editor/GtkTextSystem.h"

namespace scrivlet {

// The editor pane: the text view in its scrolled window, the text system over it and the
// coordinator that binds it to the document.
class EditorPane final {
public:
    explicit EditorPane(Scheduler& scheduler);
    Gtk::Widget& widget() { return scroller_; }
    EditorTextView& textView() { return view_; }
    EditorCoordinator& coordinator() { return coordinator_; }

private:
    Gtk::ScrolledWindow scroller_;
    EditorTextView view_;
    GtkTextSystem text_{view_};
    EditorCoordinator coordinator_;
};

} // namespace scrivlet
