#pragma once

#include <giomm/menu.h>
#include <giomm/simpleaction.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/widget.h>

#include "quietbar/QuietBarModel.h"

typedef struct _AdwAnimation AdwAnimation;

namespace scrivlet {

// The one-line status bar under the editor. Its items come from the model; it fades out while
// the writer types and back in when the pointer moves (the chrome state decides when).
//
// The row fits the width it is given: when it is too narrow for every item, the items the writer
// needs least give way, in this order, and come back when there is room again: the font quick
// picks fold into one font button with a menu (which also holds the random font), then the
// random font, the reading time, the distraction-free switch, the theme, the size and the font
// button go. The word count, the notes and the save state are always shown whole; the bar's
// minimum width is what they need.
class QuietBar final : public Gtk::Widget {
public:
    QuietBar(QuietBarModel& model, ChromeModel& chrome);
    ~QuietBar() override;

    // The notes item asks the window to jump to the next writer's note.
    std::function<void()> jumpToNextNote;

    // How many steps of giving way the row has taken at its current width (0: everything shown).
    int collapse() const { return collapse_; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    using Kind = QuietBarModel::Kind;
    // One item of the row with the separator dot before it.
    struct Slot {
        Kind kind;
        Gtk::Widget* dot;
        Gtk::Widget* widget;
    };
    // A slot as shown after some steps of giving way.
    struct Placed {
        const Slot* slot;
        bool dotShown;
        bool atStart;
    };

    void rebuild();
    void clear();
    void fade();
    void show(Gtk::Widget& widget, const QuietBarModel::Item& item);
    Gtk::Widget& makeWidget(const QuietBarModel::Item& item);
    // The slots shown after `step` steps of giving way, in row order.
    std::vector<Placed> shownAt(int step) const;
    // The natural width of the row after `step` steps.
    int rowWidth(int step) const;

    QuietBarModel& model_;
    ChromeModel& chrome_;
    AdwAnimation* animation_ = nullptr;
    sigc::connection modelChanges_;
    sigc::connection visibility_;
    std::vector<QuietBarModel::Item> shown_;
    // The slots in row order, the font button's before the random font's.
    std::vector<Slot> slots_;
    Glib::RefPtr<Gio::Menu> fontMenuModel_;
    Glib::RefPtr<Gio::SimpleAction> familyAction_;
    int collapse_ = 0;
};

} // namespace scrivlet
