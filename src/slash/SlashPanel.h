#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include "slash/SlashMenuModel.h"
#include "text/TextSystem.h"

namespace scrivlet {

// The slash menu on screen: a popover on the text view that hangs below the slash (above it when
// there is no room below), never takes the keyboard focus, lists the model's rows under their
// section headings, follows the keyboard selection and takes hover and clicks. Also the image
// file chooser, which answers asynchronously.
class SlashPanel final : public SlashMenuHost {
public:
    static constexpr int width = 290;

    SlashPanel(Gtk::TextView& view, TextSystem& text, SlashMenuModel& controller, Scheduler& clock);
    ~SlashPanel() override;
    SlashPanel(const SlashPanel&) = delete;
    SlashPanel& operator=(const SlashPanel&) = delete;

    void showPanel(int64_t slashLocation, int height) override;
    void hidePanel() override;
    // The text scrolled under the open menu: the panel follows its slash while the slash shows,
    // and the menu closes once a scroll takes the slash out of view.
    void textScrolled();
    void chooseImage(const std::optional<std::string>& folder,
                     std::function<void(std::optional<std::string>)> done) override;
    void explain(const std::string& message) override;

    // Shows a message to the writer (the pane puts it in a toast).
    std::function<void(const std::string&)> onExplain;
    Gtk::Popover& popover() { return popover_; }
    // The row widget of a catalogue command.
    Gtk::Widget& row(const SlashCommand& command);

private:
    struct Row;
    void rebuild();
    void reselect();
    // Where the character at `location` is drawn, in the view's coordinates.
    Gdk::Rectangle drawnAt(int64_t location) const;
    // How many pixels the slash at `location` is drawn outside the view; 0 while it shows.
    int outsideView(int64_t location) const;
    // Points the popover at the slash at `location`; true when that moved it.
    bool pointAt(int64_t location);
    // Moves the panel with its slash, or closes the menu when the slash is out of view.
    void followSlash();
    // The pointer moved to (x, y) of the list's scroller.
    void pointerMoved(double x, double y);

    Gtk::TextView& view_;
    TextSystem& text_;
    SlashMenuModel& controller_;
    Scheduler& clock_;
    Gtk::Popover popover_;
    Gtk::ScrolledWindow scroller_;
    Gtk::Box list_{Gtk::Orientation::VERTICAL, 1};
    // One row per catalogue command, made once and reordered as the list changes.
    std::vector<std::unique_ptr<Row>> rows_;
    // Section headings, reused in order.
    std::vector<std::unique_ptr<Gtk::Label>> headings_;
    Row* selectedRow_ = nullptr;
    std::optional<std::pair<double, double>> pointer_;
    Glib::RefPtr<Gtk::FileChooserNative> chooser_;
    sigc::connection chooserAnswer_;
    sigc::connection followScroll_;
    // How far outside the view the slash was at the last look.
    int outside_ = 0;
};

} // namespace scrivlet
