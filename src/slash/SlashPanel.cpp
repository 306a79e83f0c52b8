#include "slash/SlashPanel.h"

#include <algorithm>

#include <gdkmm/display.h>
#include <glibmm/main.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>
#include <gtkmm/window.h>

namespace scrivlet {

struct SlashPanel::Row {
    const SlashCommand* command = nullptr;
    // Where the row is in the list shown now.
    int index = -1;
    // The heading above it in the list shown now, if any.
    Gtk::Label* heading = nullptr;
    Gtk::Box box{Gtk::Orientation::HORIZONTAL, 10};
    Gtk::Box iconBox{Gtk::Orientation::VERTICAL};
    Gtk::Image icon;
    Gtk::Box texts{Gtk::Orientation::VERTICAL, 1};
    Gtk::Label title;
    Gtk::Label detail;
};

SlashPanel::SlashPanel(Gtk::TextView& view, TextSystem& text, SlashMenuModel& controller, Scheduler& clock)
    : view_(view), text_(text), controller_(controller), clock_(clock) {
    popover_.set_parent(view_);
    // The editor keeps the keyboard: nothing here takes focus, and the popover closes only when
    // the menu does.
    popover_.set_autohide(false);
    popover_.set_has_arrow(false);
    popover_.set_can_focus(false);
    popover_.set_focusable(false);
    popover_.set_position(Gtk::PositionType::BOTTOM);
    popover_.set_offset(0, 6);
    popover_.add_css_class("scrivlet-slash");
    // Without a compositor the shadow's room would be painted black.
    if (!view_.get_display()->is_composited()) {
        popover_.add_css_class("solid");
    }
    scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller_.set_can_focus(false);
    scroller_.set_child(list_);
    list_.add_css_class("scrivlet-slash-list");
    list_.set_valign(Gtk::Align::START);
    popover_.set_child(scroller_);

    for (const SlashCommand& command : SlashCommand::all()) {
        auto row = std::make_unique<Row>();
        Row& r = *row;
        r.command = &command;
        r.box.add_css_class("scrivlet-slash-row");
        r.iconBox.add_css_class("scrivlet-slash-icon");
        r.iconBox.set_valign(Gtk::Align::CENTER);
        r.icon.set_from_icon_name(command.symbol);
        r.icon.set_pixel_size(16);
        r.icon.set_vexpand(true);
        r.iconBox.append(r.icon);
        r.title.set_text(command.title);
        r.title.set_xalign(0);
        r.title.add_css_class("scrivlet-slash-title");
        r.detail.set_text(command.detail);
        r.detail.set_xalign(0);
        r.detail.set_ellipsize(Pango::EllipsizeMode::END);
        r.detail.add_css_class("scrivlet-slash-detail");
        r.texts.set_valign(Gtk::Align::CENTER);
        r.texts.set_hexpand(true);
        r.texts.append(r.title);
        r.texts.append(r.detail);
        r.box.append(r.iconBox);
        r.box.append(r.texts);
        r.box.set_can_focus(false);
        auto click = Gtk::GestureClick::create();
        click->signal_released().connect([this, &r](int, double, double) {
            if (controller_.model().onPick) {
                controller_.model().onPick(*r.command);
            }
        });
        r.box.add_controller(click);
        rows_.push_back(std::move(row));
    }
    // Hover follows the pointer's own moves only: GTK also reports the pointer when the panel
    // appears under it or the rows move under it (a new list, keyboard scrolling), and then
    // picks rows by where they were before the move; neither may select.
    auto hover = Gtk::EventControllerMotion::create();
    hover->signal_motion().connect([this](double x, double y) { pointerMoved(x, y); });
    scroller_.add_controller(hover);
    controller_.model().onItemsChanged = [this] { rebuild(); };
    controller_.model().onSelectedChanged = [this] { reselect(); };
    controller_.setHost(this);
    rebuild();
}

SlashPanel::~SlashPanel() {
    controller_.setHost(nullptr);
    controller_.model().onItemsChanged = nullptr;
    controller_.model().onSelectedChanged = nullptr;
    chooserAnswer_.disconnect();
    followScroll_.disconnect();
    if (chooser_) {
        chooser_->hide();
    }
    popover_.unparent();
}

Gtk::Widget& SlashPanel::row(const SlashCommand& command) {
    return rows_.at(static_cast<size_t>(&command - SlashCommand::all().data()))->box;
}

void SlashPanel::pointerMoved(double x, double y) {
    // The first report after the panel appeared under a resting pointer is no move.
    const bool moved = pointer_ && (pointer_->first != x || pointer_->second != y);
    pointer_ = {x, y};
    if (!moved) {
        return;
    }
    for (Gtk::Widget* at = scroller_.pick(x, y); at && at != &scroller_; at = at->get_parent()) {
        for (const auto& row : rows_) {
            if (at == &row->box) {
                controller_.model().hover(row->index, clock_.now());
                return;
            }
        }
    }
}

void SlashPanel::rebuild() {
    for (auto& row : rows_) {
        row->index = -1;
        row->heading = nullptr;
    }
    // Widgets move only where the new order differs, and are hidden rather than taken out: a
    // widget taken out and put back is styled and laid out anew.
    Gtk::Widget* previous = nullptr;
    auto place = [&](Gtk::Widget& widget) {
        if (widget.get_parent() != &list_) {
            previous ? list_.insert_child_after(widget, *previous) : list_.insert_child_at_start(widget);
        } else if (widget.get_prev_sibling() != previous) {
            previous ? list_.reorder_child_after(widget, *previous) : list_.reorder_child_at_start(widget);
        }
        widget.set_visible(true);
        previous = &widget;
    };
    const SlashMenuRows& model = controller_.model();
    size_t headings = 0;
    for (size_t i = 0; i < model.items().size(); ++i) {
        Row& row = *rows_[static_cast<size_t>(model.items()[i] - SlashCommand::all().data())];
        row.index = static_cast<int>(i);
        if (model.startsSection(i)) {
            if (headings == headings_.size()) {
                auto label = std::make_unique<Gtk::Label>();
                label->set_xalign(0);
                label->add_css_class("scrivlet-slash-heading");
                headings_.push_back(std::move(label));
            }
            Gtk::Label& heading = *headings_[headings++];
            const Glib::ustring section = Glib::ustring(model.items()[i]->section).uppercase();
            if (heading.get_text() != section) {
                heading.set_text(section);
            }
            if (i == 0) {
                heading.remove_css_class("later");
            } else {
                heading.add_css_class("later");
            }
            place(heading);
            row.heading = &heading;
        }
        place(row.box);
    }
    for (Gtk::Widget* rest = previous ? previous->get_next_sibling() : list_.get_first_child(); rest;
         rest = rest->get_next_sibling()) {
        rest->set_visible(false);
    }
    // A new list starts at its top.
    scroller_.get_vadjustment()->set_value(0);
    reselect();
}

void SlashPanel::reselect() {
    const SlashMenuRows& model = controller_.model();
    if (selectedRow_) {
        selectedRow_->box.remove_css_class("selected");
        selectedRow_ = nullptr;
    }
    const int selected = model.selected();
    if (selected < 0 || selected >= static_cast<int>(model.items().size())) {
        return;
    }
    selectedRow_ =
        rows_[static_cast<size_t>(model.items()[static_cast<size_t>(selected)] - SlashCommand::all().data())].get();
    selectedRow_->box.add_css_class("selected");
    // Keyboard moves keep the selected row, with its heading, in view. The bounds are taken in
    // the scrolled area's own coordinates, which start at the list's outer edge as the adjustment
    // does (the list's own start after its padding); the first and the last row bring the list's
    // padding with them, so the list's ends show as they were drawn.
    Gtk::Widget* area = scroller_.get_child();
    graphene_rect_t rowBounds;
    graphene_rect_t top;
    if (!area || !gtk_widget_compute_bounds(GTK_WIDGET(selectedRow_->box.gobj()), area->gobj(), &rowBounds)) {
        return;
    }
    if (!selectedRow_->heading ||
        !gtk_widget_compute_bounds(GTK_WIDGET(selectedRow_->heading->gobj()), area->gobj(), &top)) {
        top = rowBounds;
    }
    const auto adjustment = scroller_.get_vadjustment();
    const double offset = adjustment->get_value();
    const double rowTop = selected == 0 ? 0 : top.origin.y + offset;
    const double rowBottom = selected + 1 == static_cast<int>(model.items().size())
                                 ? adjustment->get_upper()
                                 : rowBounds.origin.y + rowBounds.size.height + offset;
    if (const auto to = model.scrollToSelected(rowTop, rowBottom, offset, adjustment->get_page_size())) {
        adjustment->set_value(*to);
    }
}

Gdk::Rectangle SlashPanel::drawnAt(int64_t location) const {
    const LineTable& lines = text_.lines();
    const int64_t line = lines.lineAt(location);
    const Gtk::TextIter at = view_.get_buffer()->get_iter_at_line_offset(
        static_cast<int>(line), static_cast<int>(lines.characterColumn(line, location)));
    Gdk::Rectangle character;
    view_.get_iter_location(at, character);
    int x = 0;
    int y = 0;
    view_.buffer_to_window_coords(Gtk::TextWindowType::WIDGET, character.get_x(), character.get_y(), x, y);
    return {x, y, character.get_width(), character.get_height()};
}

bool SlashPanel::pointAt(int64_t location) {
    const Gdk::Rectangle character = drawnAt(location);
    // The popover centres on what it points to: a rectangle as wide as the panel, starting 6
    // pixels left of the slash, lines the panel up with the slash.
    // Each change moves or resizes the popover's surface: only real changes are made.
    const Gdk::Rectangle anchor(character.get_x() - 6, character.get_y(), width, std::max(character.get_height(), 1));
    Gdk::Rectangle shown;
    if (popover_.get_pointing_to(shown) && shown == anchor) {
        return false;
    }
    popover_.set_pointing_to(anchor);
    return true;
}

int SlashPanel::outsideView(int64_t location) const {
    if (view_.get_height() <= 0) { // not laid out yet: nothing is known to be out of view
        return 0;
    }
    const Gdk::Rectangle slash = drawnAt(location);
    if (slash.get_y() + slash.get_height() <= 0) {
        return 1 - slash.get_y() - slash.get_height();
    }
    return std::max(0, 1 + slash.get_y() - view_.get_height());
}

void SlashPanel::showPanel(int64_t slashLocation, int height) {
    int shownWidth = 0;
    int shownHeight = 0;
    scroller_.get_size_request(shownWidth, shownHeight);
    bool changed = shownHeight != height;
    if (changed) {
        scroller_.set_size_request(width, height);
    }
    // A slash typed while the view is still on its way to the caret shows its menu once the view
    // has brought it in.
    outside_ = outsideView(slashLocation);
    if (outside_ > 0) {
        hidePanel();
        return;
    }
    changed = pointAt(slashLocation) || changed;
    if (!popover_.get_visible()) {
        pointer_.reset();
        popover_.popup();
    } else if (changed) {
        // The text view does not lay out a popover it does not know of: it is told itself.
        popover_.present();
    }
}

void SlashPanel::textScrolled() {
    if (!controller_.isOpen() || followScroll_.connected()) {
        return;
    }
    // Scrolls come while the view lays out; the popover is moved once that is done, before the
    // frame is drawn.
    followScroll_ = Glib::signal_idle().connect(
        [this] {
            followSlash();
            return false;
        },
        G_PRIORITY_HIGH_IDLE + 10);
}

void SlashPanel::followSlash() {
    const auto location = controller_.slashLocation();
    if (!location) {
        return;
    }
    // The editor's own moves keep the slash in view (keeping the caret in view, typewriter
    // scrolling) or bring it nearer (the glide down after Ctrl+End); a scroll that takes it out of
    // view, or further out, is the writer's, and done with the menu.
    const int outside = outsideView(*location);
    if (outside > outside_) {
        controller_.close();
        return;
    }
    outside_ = outside;
    if (outside > 0) {
        return;
    }
    if (!popover_.get_visible()) {
        controller_.refresh();
    } else if (pointAt(*location)) {
        popover_.present();
    }
}

void SlashPanel::hidePanel() {
    if (popover_.get_visible()) {
        popover_.popdown();
    }
}

void SlashPanel::chooseImage(const std::optional<std::string>& folder,
                             std::function<void(std::optional<std::string>)> done) {
    auto* window = dynamic_cast<Gtk::Window*>(view_.get_root());
    if (!window) {
        return;
    }
    chooserAnswer_.disconnect();
    if (chooser_) {
        chooser_->hide();
    }
    chooser_ = Gtk::FileChooserNative::create("Choose an image to insert", *window, Gtk::FileChooser::Action::OPEN,
                                              "Insert", "Cancel");
    chooser_->set_modal(true);
    chooser_->set_select_multiple(false);
    auto images = Gtk::FileFilter::create();
    images->set_name("Images");
    images->add_pixbuf_formats();
    chooser_->add_filter(images);
    if (folder) {
        chooser_->set_current_folder(Gio::File::create_for_path(*folder));
    }
    // The chooser belongs to this panel: when the editor goes first, it is hidden and never answers.
    chooserAnswer_ = chooser_->signal_response().connect([this, done = std::move(done)](int response) {
        std::optional<std::string> path;
        if (response == GTK_RESPONSE_ACCEPT) {
            if (auto file = chooser_->get_file()) {
                path = file->get_path();
            }
        }
        chooser_->hide();
        // A copy: the answer may open another chooser, which ends this connection and what it holds.
        const auto answer = done;
        answer(path);
    });
    chooser_->show();
}

void SlashPanel::explain(const std::string& message) {
    if (onExplain) {
        onExplain(message);
    }
}

} // namespace scrivlet
