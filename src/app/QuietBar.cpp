/*
 * Shows the model's items as a row of labels and buttons and fades the row with the chrome state.
 * Model changes lead to `rebuild`, which updates the widgets in place when it can and makes new
 * ones otherwise; visibility changes lead to `fade`. Clicks go back to the model, the chrome state
 * or the window's callback, and the bar changes when their signals return. `shown_` and `widgets_`
 * must stay in step, index by index.
 */
#include "app/QuietBar.h"

#include <algorithm>

#include <adwaita.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

namespace scrivlet {

QuietBar::QuietBar(QuietBarModel& model, ChromeState& chrome)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL), model_(model), chrome_(chrome) {
    add_css_class("scrivlet-quiet-bar");
    set_valign(Gtk::Align::END);
    auto* target = adw_property_animation_target_new(G_OBJECT(gobj()), "opacity");
    // The values and the zero length are placeholders that `fade` replaces before each play. The
    // animation takes over `target`, so it is not released here.
    animation_ = adw_timed_animation_new(GTK_WIDGET(gobj()), 1, 1, 0, target);
    modelChanges_ = model_.signalChanged().connect([this] { rebuild(); });
    visibility_ = chrome_.signalBarVisibleChanged().connect([this] { fade(); });
    // The first state is set without a fade. An invisible bar still takes up its area, so it must
    // also stop being a target for clicks.
    set_opacity(chrome_.barVisible() ? 1 : 0);
    set_can_target(chrome_.barVisible());
    rebuild();
}

QuietBar::~QuietBar() {
    // The model and the chrome state are held by reference and may outlive the bar; their signals
    // must not call into it afterwards.
    modelChanges_.disconnect();
    visibility_.disconnect();
    adw_animation_reset(animation_);
    g_object_unref(animation_);
}

void QuietBar::fade() {
    const bool visible = chrome_.barVisible();
    auto* timed = ADW_TIMED_ANIMATION(animation_);
    adw_animation_pause(animation_);
    // Starting from the present opacity avoids a jump when a fade is cut short: a bar at 0.4 on
    // its way out comes back from 0.4 to 1.
    adw_timed_animation_set_value_from(timed, get_opacity());
    adw_timed_animation_set_value_to(timed, visible ? 1 : 0);
    const double seconds = visible ? ChromeState::fadeInSeconds : ChromeState::fadeOutSeconds;
    // The constants are in seconds, Adwaita takes milliseconds.
    adw_timed_animation_set_duration(timed, static_cast<guint>(seconds * 1000));
    adw_timed_animation_set_easing(timed, visible ? ADW_EASE_IN_CUBIC : ADW_EASE_OUT_CUBIC);
    // Clicks and hovering only while the bar is there.
    set_can_target(visible);
    adw_animation_play(animation_);
}

void QuietBar::rebuild() {
    auto items = model_.items();
    if (items == shown_) {
        return;
    }
    // The same items with other titles or states are changed in place: a click may be what
    // changed them, and its button stays.
    const bool sameKinds = std::equal(items.begin(), items.end(), shown_.begin(), shown_.end(),
                                      [](const auto& a, const auto& b) { return a.kind == b.kind; });
    shown_ = items;
    if (sameKinds) {
        for (size_t i = 0; i < items.size(); ++i) {
            show(*widgets_[i], items[i]);
        }
        return;
    }
    // These are plain pointers to managed children that die on removal, so they are dropped first.
    widgets_.clear();
    // Emptying the box by its children also takes the dots and the spacer, which `widgets_` does
    // not list.
    while (Gtk::Widget* child = get_first_child()) {
        remove(*child);
    }
    using Kind = QuietBarModel::Kind;
    for (const auto& item : items) {
        // Size and words get no dot before them. Size, theme and words give: size, dot, theme,
        // gap, words.
        const bool separated = item.kind != Kind::size && item.kind != Kind::words;
        if (item.kind == Kind::words) {
            auto* space = Gtk::make_managed<Gtk::Box>();
            // The spacer takes the free width and pushes the word count to the far end, with at
            // least 16 pixels between.
            space->set_hexpand(true);
            space->set_size_request(16, -1);
            append(*space);
        } else if (separated) {
            auto* dot = Gtk::make_managed<Gtk::Label>("•");
            dot->add_css_class("scrivlet-bar-dot");
            append(*dot);
        }
        Gtk::Widget* widget = nullptr;
        if (item.plain) {
            auto* label = Gtk::make_managed<Gtk::Label>();
            label->add_css_class("scrivlet-bar-text");
            widget = label;
        } else {
            auto* button = Gtk::make_managed<Gtk::Button>();
            button->add_css_class("flat");
            button->add_css_class("scrivlet-bar-item");
            // A click leaves the keyboard focus where it was, so the writer can go on typing.
            button->set_focus_on_click(false);
            // Kind and family are captured by value because `item` belongs to a local list that is
            // gone by the time of a click.
            button->signal_clicked().connect([this, kind = item.kind, family = item.family] {
                switch (kind) {
                case Kind::size:
                    model_.cycleSize();
                    break;
                case Kind::quickPick:
                    // A quick pick item must carry a family; it is read here without a test.
                    model_.pickFamily(*family);
                    break;
                case Kind::randomFont:
                    model_.randomFont();
                    break;
                case Kind::notes:
                    // Calling an empty `std::function` would throw, and the window may not have
                    // set it.
                    if (jumpToNextNote) {
                        jumpToNextNote();
                    }
                    break;
                case Kind::theme:
                    model_.cycleTheme();
                    break;
                case Kind::distractionFree:
                    chrome_.toggleDistractionFree();
                    break;
                default:
                    break;
                }
            });
            widget = button;
        }
        widget->set_valign(Gtk::Align::CENTER);
        show(*widget, item);
        widgets_.push_back(widget);
        append(*widget);
    }
}

// Serves new and reused widgets alike, which is why a class that no longer applies is removed and
// not just left unset.
void QuietBar::show(Gtk::Widget& widget, const QuietBarModel::Item& item) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) {
        label->set_text(item.title);
    } else if (auto* button = dynamic_cast<Gtk::Button*>(&widget)) {
        button->set_label(item.title);
    }
    for (const auto& [on, name] : {std::pair{item.active, "active"}, std::pair{item.tinted, "warning"}}) {
        if (on) {
            widget.add_css_class(name);
        } else {
            widget.remove_css_class(name);
        }
    }
    widget.set_tooltip_text(item.help);
}

} // namespace scrivlet
