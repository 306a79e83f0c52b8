#pragma once

#include <giomm/simpleactiongroup.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>
#include <gtkmm/scrolledwindow.h>

#include "editor/EditorModel.h"
#include "editor/EditorScrollSync.h"
#include "editor/FindBar.h"
#include "editor/GtkTextSystem.h"
#include "slash/SlashPanel.h"

namespace scrivlet {

// The editor pane: the text view centred in a column inside its scrolled window, the text
// system over it and the coordinator that binds it to the document.
class EditorPane final {
public:
    explicit EditorPane(Scheduler& scheduler);
    Gtk::Widget& widget() { return box_; }
    FindBar& findBar() { return findBar_; }
    EditorTextView& textView() { return view_; }
    GtkTextSystem& textSystem() { return text_; }
    EditorModel& coordinator() { return coordinator_; }
    SlashPanel& slashPanel() { return slashPanel_; }
    EditorScrollSync& scrollSync() { return scrollSync_; }
    // The pane's commands, installed as "editor" where the window's menus and keys reach them
    // ("editor.bold", "editor.find", …): they exist exactly while the pane does.
    const Glib::RefPtr<Gio::SimpleActionGroup>& actions() const { return actions_; }
    // The width of the text column in logical pixels.
    void setColumnWidth(int pixels);
    // The line above the text that says why a text is shown shortened; hidden otherwise.
    const Gtk::Revealer& notice() const { return notice_; }
    const Gtk::Label& noticeText() const { return noticeText_; }

private:
    void refreshNotice();
    void addActions();

    Gtk::Box box_{Gtk::Orientation::VERTICAL};
    Gtk::Revealer notice_;
    Gtk::Label noticeText_;
    Gtk::ScrolledWindow scroller_;
    GtkWidget* clamp_ = nullptr;  // AdwClampScrollable, owned by the scroller
    GtkWidget* toasts_ = nullptr; // AdwToastOverlay around the scroller, owned by the box
    EditorTextView view_;
    GtkTextSystem text_{view_};
    EditorModel coordinator_;
    EditorScrollSync scrollSync_;
    FindBar findBar_{text_, view_};
    SlashPanel slashPanel_;
    Glib::RefPtr<Gio::SimpleActionGroup> actions_ = Gio::SimpleActionGroup::create();
};

} // namespace scrivlet
