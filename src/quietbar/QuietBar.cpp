/*
 * Draws the model's items as one row of hand-parented children and shortens that row to the width
 * it gets. A change in the model leads to `rebuild`, which updates the children or replaces them,
 * while a change of the bar's visibility leads to `fade`. Folding belongs to layout alone: each
 * item has a slot, and `size_allocate_vfunc` takes the first step whose `rowWidth` fits, then
 * places what `shownAt` lists for it. Clicks call the model, the chrome state or the window's
 * callback, and the signals of the first two bring new titles back here.
 */
#include "quietbar/QuietBar.h"

#include <algorithm>

#include <adwaita.h>
#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "appearance/FontBook.h"

namespace scrivlet {
namespace {

using Kind = QuietBarModel::Kind;

// The space between the two ends of the row is at least this wide.
constexpr int gapWidth = 16;
// The steps of giving way: at step N every item whose `goneAt` is N or less is left out.
constexpr int lastStep = 7;

// The lower the number, the sooner the item goes. The default, 8, lies past the last step, so the
// word count, the notes and the save state stay at every step.
int goneAt(Kind kind) {
    switch (kind) {
    case Kind::quickPick: return 1;
    case Kind::randomFont: return 2;
    case Kind::readingTime: return 3;
    case Kind::distractionFree: return 4;
    case Kind::theme: return 5;
    case Kind::size: return 6;
    case Kind::fontMenu: return 7;
    default: return lastStep + 1;
    }
}

// The font button stands in for the quick picks once they have folded.
int comesAt(Kind kind) { return kind == Kind::fontMenu ? goneAt(Kind::quickPick) : 0; }

// These kinds must come before the others in the model's list, because `size_allocate_vfunc`
// crosses over to the end group once and does not go back.
bool atStart(Kind kind) {
    return kind == Kind::size || kind == Kind::quickPick || kind == Kind::fontMenu || kind == Kind::randomFont;
}

int naturalWidth(const Gtk::Widget& widget) {
    int minimum = 0;
    int natural = 0;
    int ignored = 0;
    widget.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
    return natural;
}

} // namespace

QuietBar::QuietBar(QuietBarModel& model, ChromeModel& chrome) : model_(model), chrome_(chrome) {
    add_css_class("scrivlet-quiet-bar");
    set_valign(Gtk::Align::END);
    set_overflow(Gtk::Overflow::HIDDEN);
    // The range from 1 to 1 and the zero duration are only placeholders: `fade` sets values,
    // duration and easing before it plays the animation.
    auto* target = adw_property_animation_target_new(G_OBJECT(gobj()), "opacity");
    animation_ = adw_timed_animation_new(GTK_WIDGET(gobj()), 1, 1, 0, target);

    // The font button's menu: the quick picks, then the random font.
    auto actions = Gio::SimpleActionGroup::create();
    familyAction_ = Gio::SimpleAction::create_radio_string("family", "");
    // With a handler connected, activating the action does not move its radio mark by itself;
    // `rebuild` sets the state from the model's active quick pick.
    familyAction_->signal_activate().connect([this](const Glib::VariantBase& value) {
        const auto raw = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get().raw();
        if (auto family = fontFamilyFromRaw(raw)) {
            model_.pickFamily(*family);
        }
    });
    actions->add_action(familyAction_);
    actions->add_action("random", [this] { model_.randomFont(); });
    insert_action_group("bar", actions);
    auto picks = Gio::Menu::create();
    for (FontFamily family : quickPickFamilies) {
        // What follows `::` reaches the activate handler above as its string value, which is
        // turned back into a family there.
        picks->append(std::string(displayName(family)), "bar.family::" + std::string(rawValue(family)));
    }
    auto random = Gio::Menu::create();
    random->append("Random", "bar.random");
    fontMenuModel_ = Gio::Menu::create();
    fontMenuModel_->append_section(picks);
    fontMenuModel_->append_section(random);

    modelChanges_ = model_.signalChanged().connect([this] { rebuild(); });
    visibility_ = chrome_.signalBarVisibleChanged().connect([this] { fade(); });
    // The starting state is applied directly, so a new bar does not fade in.
    set_opacity(chrome_.barVisible() ? 1 : 0);
    set_can_target(chrome_.barVisible());
    // Comes last, since it sets the state of `familyAction_` and hands `fontMenuModel_` to the
    // font button.
    rebuild();
}

// The signal handlers and the animation refer to this widget, so they are stopped first. The
// children were parented by hand and have to be unparented before the widget goes.
QuietBar::~QuietBar() {
    modelChanges_.disconnect();
    visibility_.disconnect();
    adw_animation_reset(animation_);
    g_object_unref(animation_);
    clear();
}

// Starts from the present opacity, so a fade turned round halfway does not jump: at 0.4 with the
// bar coming back, it runs from 0.4 to 1 in 250 ms, the full duration however short the way.
void QuietBar::fade() {
    const bool visible = chrome_.barVisible();
    auto* timed = ADW_TIMED_ANIMATION(animation_);
    adw_animation_pause(animation_);
    adw_timed_animation_set_value_from(timed, get_opacity());
    adw_timed_animation_set_value_to(timed, visible ? 1 : 0);
    const double seconds = visible ? ChromeModel::fadeInSeconds : ChromeModel::fadeOutSeconds;
    adw_timed_animation_set_duration(timed, static_cast<guint>(seconds * 1000));
    adw_timed_animation_set_easing(timed, visible ? ADW_EASE_IN_CUBIC : ADW_EASE_OUT_CUBIC);
    // Clicks and hovering only while the bar is there.
    set_can_target(visible);
    adw_animation_play(animation_);
}

void QuietBar::clear() {
    for (const Slot& slot : slots_) {
        slot.dot->unparent();
        slot.widget->unparent();
    }
    slots_.clear();
}

void QuietBar::rebuild() {
    auto items = model_.items();
    // The font button gets a slot beside the quick picks it stands for, so folding only switches
    // children on and off and makes no widgets.
    items.insert(std::find_if(items.begin(), items.end(), [](const auto& item) { return item.kind == Kind::randomFont; }),
                 model_.fontMenu());
    if (items == shown_) {
        return;
    }
    // The same items with other titles or states are changed in place: a click may be what
    // changed them, and its button stays.
    const bool sameKinds = std::equal(items.begin(), items.end(), shown_.begin(), shown_.end(),
                                      [](const auto& a, const auto& b) { return a.kind == b.kind; });
    shown_ = items;
    std::string picked;
    for (const auto& item : items) {
        if (item.kind == Kind::quickPick && item.active) {
            picked = rawValue(*item.family);
        }
    }
    familyAction_->set_state(Glib::Variant<Glib::ustring>::create(picked));
    if (sameKinds) {
        // The slots were made from a list with the same kinds in the same order, so an index means
        // the same item in both. The first note appearing, or the last one going, changes the
        // kinds and takes the path below instead.
        for (size_t i = 0; i < items.size(); ++i) {
            show(*slots_[i].widget, items[i]);
        }
        return;
    }
    clear();
    for (const auto& item : items) {
        auto* dot = Gtk::make_managed<Gtk::Label>("•");
        dot->add_css_class("scrivlet-bar-dot");
        dot->set_parent(*this);
        Gtk::Widget& widget = makeWidget(item);
        widget.set_valign(Gtk::Align::CENTER);
        widget.set_parent(*this);
        show(widget, item);
        slots_.push_back({item.kind, dot, &widget});
    }
}

Gtk::Widget& QuietBar::makeWidget(const QuietBarModel::Item& item) {
    if (item.plain) {
        auto* label = Gtk::make_managed<Gtk::Label>();
        label->add_css_class("scrivlet-bar-text");
        return *label;
    }
    if (item.kind == Kind::fontMenu) {
        auto* button = Gtk::make_managed<Gtk::MenuButton>();
        button->set_has_frame(false);
        button->add_css_class("scrivlet-bar-item");
        button->set_always_show_arrow(true);
        button->set_menu_model(fontMenuModel_);
        return *button;
    }
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->add_css_class("flat");
    button->add_css_class("scrivlet-bar-item");
    // A click leaves the keyboard focus where it was, so the writer can go on typing.
    button->set_focus_on_click(false);
    // Kind and family are copied because `item` does not outlive the rebuild. Only the quick pick
    // case dereferences the family, which the model sets for each of those items.
    button->signal_clicked().connect([this, kind = item.kind, family = item.family] {
        switch (kind) {
        case Kind::size: model_.cycleSize(); break;
        case Kind::quickPick: model_.pickFamily(*family); break;
        case Kind::randomFont: model_.randomFont(); break;
        case Kind::notes:
            if (jumpToNextNote) {
                jumpToNextNote();
            }
            break;
        case Kind::theme: model_.cycleTheme(); break;
        case Kind::distractionFree: chrome_.toggleDistractionFree(); break;
        default: break;
        }
    });
    return *button;
}

void QuietBar::show(Gtk::Widget& widget, const QuietBarModel::Item& item) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) {
        label->set_text(item.title);
    } else if (auto* menu = dynamic_cast<Gtk::MenuButton*>(&widget)) {
        menu->set_label(item.title);
    } else if (auto* button = dynamic_cast<Gtk::Button*>(&widget)) {
        button->set_label(item.title);
    }
    // Both classes are set or cleared each time, since a widget kept by `rebuild` may still carry
    // one from its former state.
    for (const auto& [on, name] : {std::pair{item.active, "active"}, std::pair{item.tinted, "warning"}}) {
        if (on) {
            widget.add_css_class(name);
        } else {
            widget.remove_css_class(name);
        }
    }
    // A desktop family names the face it is drawn with.
    std::string help = item.help;
    if (item.family) {
        const std::string name(displayName(*item.family));
        const std::string drawn = FontBook().drawnName(*item.family);
        // Only the tooltip's copy is altered. `shown_` keeps the model's wording, so the
        // comparison in `rebuild` is not upset by the drawn name.
        if (const auto at = help.find(name); drawn != name && at != std::string::npos) {
            help.replace(at, name.size(), drawn);
        }
    }
    widget.set_tooltip_text(help);
}

// At step 1 the quick picks are out, the font button is in and the random font, which goes at step
// 2, is still there. The result points into `slots_` and is valid only until that vector changes.
std::vector<QuietBar::Placed> QuietBar::shownAt(int step) const {
    std::vector<Placed> out;
    bool startBegun = false;
    bool endBegun = false;
    for (const Slot& slot : slots_) {
        if (step < comesAt(slot.kind) || step >= goneAt(slot.kind)) {
            continue;
        }
        // Each end of the row begins without a separator.
        bool& begun = atStart(slot.kind) ? startBegun : endBegun;
        out.push_back({&slot, begun, atStart(slot.kind)});
        begun = true;
    }
    return out;
}

// The gap is counted even at step 7, when the start of the row is empty, which agrees with how
// `size_allocate_vfunc` places the end.
int QuietBar::rowWidth(int step) const {
    int width = gapWidth;
    for (const Placed& placed : shownAt(step)) {
        width += naturalWidth(*placed.slot->widget) + (placed.dotShown ? naturalWidth(*placed.slot->dot) : 0);
    }
    return width;
}

// The row never wraps, so its height does not depend on its width.
Gtk::SizeRequestMode QuietBar::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::CONSTANT_SIZE; }

void QuietBar::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural, int& minimumBaseline,
                             int& naturalBaseline) const {
    minimumBaseline = -1;
    naturalBaseline = -1;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        minimum = rowWidth(lastStep);
        natural = rowWidth(0);
        return;
    }
    minimum = 0;
    natural = 0;
    // Folded items are measured too, so the bar's height does not change as items give way and
    // return.
    for (const Slot& slot : slots_) {
        for (const Gtk::Widget* widget : {slot.dot, slot.widget}) {
            int childMinimum = 0;
            int childNatural = 0;
            int ignored = 0;
            widget->measure(Gtk::Orientation::VERTICAL, -1, childMinimum, childNatural, ignored, ignored);
            minimum = std::max(minimum, childMinimum);
            natural = std::max(natural, childNatural);
        }
    }
}

// Each pass begins again at step 0, which is how items return when the bar widens. If steps 0, 1
// and 2 need 520, 430 and 390, a width of 400 settles on step 2. The search stops at step 7
// whether or not that fits, as nothing more can go.
void QuietBar::size_allocate_vfunc(int width, int height, int) {
    int step = 0;
    while (step < lastStep && rowWidth(step) > width) {
        ++step;
    }
    collapse_ = step;
    const auto placed = shownAt(step);
    // Each child is shown or hidden once per pass: hiding and showing again would unmap it.
    std::vector<bool> widgetShown(slots_.size());
    std::vector<bool> dotShown(slots_.size());
    for (const Placed& p : placed) {
        // `p.slot` points into `slots_`, so the difference is the slot's index.
        const auto index = static_cast<size_t>(p.slot - slots_.data());
        widgetShown[index] = true;
        dotShown[index] = p.dotShown;
    }
    // `set_child_visible` is used because `set_visible` would ask for another layout from within
    // this one.
    for (size_t i = 0; i < slots_.size(); ++i) {
        slots_[i].widget->set_child_visible(widgetShown[i]);
        slots_[i].dot->set_child_visible(dotShown[i]);
    }
    // The start of the row from the left edge, its end against the right one.
    int endWidth = 0;
    for (const Placed& p : placed) {
        if (!p.atStart) {
            endWidth += naturalWidth(*p.slot->widget) + (p.dotShown ? naturalWidth(*p.slot->dot) : 0);
        }
    }
    int x = 0;
    bool inEnd = false;
    for (const Placed& p : placed) {
        if (!p.atStart && !inEnd) {
            inEnd = true;
            // With a start 200 wide and an end 300 wide, a bar of 600 puts the end at max(216,
            // 300) = 300, and one of 516, the least that fits, at 216. In a still narrower bar the
            // gap is kept and the end is clipped at the right edge.
            x = std::max(x + gapWidth, width - endWidth);
        }
        for (Gtk::Widget* widget : {p.dotShown ? p.slot->dot : nullptr, p.slot->widget}) {
            if (widget) {
                const int childWidth = naturalWidth(*widget);
                widget->size_allocate(Gtk::Allocation(x, 0, childWidth, height), -1);
                x += childWidth;
            }
        }
    }
}

} // namespace scrivlet
