/*
 * Builds the preferences window from its UI file and ties its controls to the settings. A change
 * in a control goes straight to a setter of the shared Settings object; a changed setting comes
 * back through follow, which moves the control to match. The choices, the font row and the slider
 * compare with the current value before acting, so the two directions do not chase each other. The
 * object lives on the heap from open until the window closes, and build has to run before anything
 * else uses window_.
 */
#include "preferences/SettingsWindow.h"

#include <cmath>
#include <stdexcept>

#include <adwaita.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/listitem.h>
#include <gtkmm/scale.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/stringobject.h>
#include <gtkmm/switch.h>
#include <gtkmm/togglebutton.h>
#include <pangomm/attrlist.h>

#include "appearance/FontBook.h"
#include "widgets/UiFile.h"

namespace scrivlet {
namespace {

// Calls `callback` on the toolkit signal `signal` of `object`, whatever its arguments, for as long as
// the object lives. (Swapped, the callback takes its data first and leaves the signal's arguments.)
void connect(gpointer object, const char* signal, std::function<void()> callback) {
    // The signal gets its own heap copy of the callback. The closure owns that copy and deletes it
    // when it is disconnected or the object is finalised.
    g_signal_connect_data(
        object, signal, G_CALLBACK(+[](gpointer data) { (*static_cast<std::function<void()>*>(data))(); }),
        new std::function<void()>(std::move(callback)),
        +[](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); }, G_CONNECT_SWAPPED);
}

// A segmented choice: linked toggle buttons in `box`, one per value.
template <typename Value, size_t N>
void segmented(Gtk::Box& box, const std::array<Value, N>& values, const std::function<Value()>& current,
               const std::function<void(Value)>& choose, std::vector<Gtk::ToggleButton*>& buttons) {
    for (size_t i = 0; i < N; ++i) {
        auto* button = Gtk::make_managed<Gtk::ToggleButton>(std::string(displayName(values[i])));
        // Joining the first button's group makes the choice exclusive: turning one button on turns
        // the others off.
        if (i > 0) {
            button->set_group(*buttons.front());
        }
        // A switch of choice fires this twice, for the button going off and the one going on; only
        // the active one may store its value. The comparison keeps a button moved by a refresh
        // from storing again. The functions are captured by copy because the handler outlives this
        // call.
        button->signal_toggled().connect([button, choose, current, value = values[i]] {
            if (button->get_active() && current() != value) {
                choose(value);
            }
        });
        buttons.push_back(button);
        box.append(*button);
    }
}

} // namespace

// Halves round away from zero, so 12.5 gives "13 pt".
std::string SettingsWindow::sizeText(double size) {
    return std::to_string(static_cast<long long>(std::lround(size))) + " pt";
}

SettingsWindow* SettingsWindow::shown_ = nullptr;

Gtk::Window& SettingsWindow::open(Settings& settings, Gtk::Window* parent) {
    if (shown_ && &shown_->settings_ == &settings) {
        shown_->window_->present();
        return *shown_->window_;
    }
    auto* self = new SettingsWindow(settings);
    shown_ = self;
    self->build();
    if (parent) {
        self->window_->set_transient_for(*parent);
    }
    // The final false runs this ahead of the toolkit's own handler, and returning false lets that
    // handler go on to destroy the window. Nothing may use self after the delete.
    self->window_->signal_close_request().connect(
        [self] {
            delete self;
            return false;
        },
        false);
    self->window_->present();
    return *self->window_;
}

SettingsWindow::SettingsWindow(Settings& settings) : settings_(settings) {}

SettingsWindow::~SettingsWindow() {
    // Opening a window for other settings may have replaced shown_ already; that pointer must then
    // stay.
    if (shown_ == this) {
        shown_ = nullptr;
    }
    // The refreshes capture this object, so none of them may outlive it.
    connections_.clear();
}

// The refresh runs once straight away, so the control starts at the stored value. That call must
// come before the move, which may leave the function empty.
void SettingsWindow::follow(Settings::Key key, std::function<void()> refresh) {
    refresh();
    connections_ += settings_.signalChanged(key).connect(std::move(refresh));
}

void SettingsWindow::build() {
    auto ui = UiFile::load("SettingsWindow.ui");
    // The libadwaita parts have no C++ wrappers: they are taken from the file as they are.
    auto adw = [&ui](const char* id) { return GTK_WIDGET(gtk_builder_get_object(ui->gobj(), id)); };
    // GTK holds a toplevel window until it is destroyed, so window_ only borrows it and the
    // destructor does not free it.
    window_ = Glib::wrap(GTK_WINDOW(adw("window")));

    // Shared, because the refresh below still needs the buttons after build returns. They must be
    // filled in before follow, which uses them at once.
    auto themes = std::make_shared<std::vector<Gtk::ToggleButton*>>();
    segmented<AppTheme>(
        *ui->get_widget<Gtk::Box>("theme"), allThemes, [this] { return settings_.theme(); },
        [this](AppTheme theme) { settings_.setTheme(theme); }, *themes);
    // A theme's position in allThemes is also its button's index, so the stored theme has to be in
    // that list.
    follow(Settings::Key::theme, [this, themes] {
        const auto at = std::find(allThemes.begin(), allThemes.end(), settings_.theme()) - allThemes.begin();
        (*themes)[static_cast<size_t>(at)]->set_active(true);
    });

    // Font: each entry drawn in its own family.
    auto names = Gtk::StringList::create({});
    for (FontFamily family : allFontFamilies) {
        names->append(std::string(displayName(family)));
    }
    auto factory = Gtk::SignalListItemFactory::create();
    // Setup makes the empty label once for a row widget; the list reuses it, and bind fills it for
    // whichever item it shows.
    factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
        auto* label = Gtk::make_managed<Gtk::Label>();
        label->set_xalign(0);
        item->set_child(*label);
    });
    auto fonts = std::make_shared<FontBook>();
    factory->signal_bind().connect([fonts](const Glib::RefPtr<Gtk::ListItem>& item) {
        // By the item's name, not its position: the row's own label, which shows the choice, is
        // bound outside the list and has no position in it.
        auto* label = dynamic_cast<Gtk::Label*>(item->get_child());
        auto name = std::dynamic_pointer_cast<Gtk::StringObject>(item->get_item());
        if (!label || !name) {
            return;
        }
        // The lookup relies on each family having a display name of its own.
        const auto found = std::find_if(allFontFamilies.begin(), allFontFamilies.end(),
                                        [&](FontFamily family) { return displayName(family) == name->get_string().raw(); });
        if (found == allFontFamilies.end()) {
            return;
        }
        const FontFamily family = *found;
        label->set_text(std::string(displayName(family)));
        // The family has to be set before the font is asked for, as font() is not told which
        // family to use.
        fonts->setFamily(family);
        Pango::AttrList attributes;
        auto font = Pango::Attribute::create_attr_font_desc(fonts->font(13, false, false, false));
        attributes.insert(font);
        label->set_attributes(attributes);
    });
    GtkWidget* fontRow = adw("font-family");
    adw_combo_row_set_model(ADW_COMBO_ROW(fontRow), G_LIST_MODEL(names->gobj()));
    adw_combo_row_set_factory(ADW_COMBO_ROW(fontRow), GTK_LIST_ITEM_FACTORY(factory->gobj()));
    follow(Settings::Key::fontFamily, [this, fontRow, fonts] {
        gtk_widget_set_tooltip_text(fontRow, fonts->drawnName(settings_.fontFamily()).c_str());
        const auto at =
            std::find(allFontFamilies.begin(), allFontFamilies.end(), settings_.fontFamily()) - allFontFamilies.begin();
        // The model was filled in the order of allFontFamilies, so a row number and a family's
        // index are the same.
        if (adw_combo_row_get_selected(ADW_COMBO_ROW(fontRow)) != static_cast<guint>(at)) {
            adw_combo_row_set_selected(ADW_COMBO_ROW(fontRow), static_cast<guint>(at));
        }
    });
    // Connected only once the stored family is selected, so the row's starting selection is not
    // taken for the writer's choice.
    connect(fontRow, "notify::selected", [this, fontRow] {
        const guint at = adw_combo_row_get_selected(ADW_COMBO_ROW(fontRow));
        // With nothing selected the position is the largest guint, which the range check drops.
        if (at < allFontFamilies.size() && allFontFamilies[at] != settings_.fontFamily()) {
            settings_.setFontFamily(allFontFamilies[at]);
        }
    });

    // Size: whole points from 11 to 28; the text follows while the slider moves.
    auto* scale = ui->get_widget<Gtk::Scale>("font-size");
    auto* sizeLabel = ui->get_widget<Gtk::Label>("font-size-text");
    // The slider can stop between points: 15.6 is shown and stored as 16, and moving on to 16.3
    // stores nothing new.
    scale->signal_value_changed().connect([this, scale, sizeLabel] {
        const double size = std::round(scale->get_value());
        sizeLabel->set_text(sizeText(size));
        if (size != settings_.fontSize()) {
            settings_.setFontSize(size);
        }
    });
    follow(Settings::Key::fontSize, [this, scale, sizeLabel] {
        sizeLabel->set_text(sizeText(settings_.fontSize()));
        // Both sides are rounded so that a drag is left alone: at 15.6 with 16 stored they agree,
        // and the slider does not jump under the pointer.
        if (std::round(scale->get_value()) != std::round(settings_.fontSize())) {
            scale->set_value(settings_.fontSize());
        }
    });

    auto widths = std::make_shared<std::vector<Gtk::ToggleButton*>>();
    segmented<LineWidth>(
        *ui->get_widget<Gtk::Box>("line-width"), allLineWidths, [this] { return settings_.lineWidth(); },
        [this](LineWidth width) { settings_.setLineWidth(width); }, *widths);
    // Works as the theme does: the index of the stored width picks the button, and the group
    // releases the others.
    follow(Settings::Key::lineWidth, [this, widths] {
        const auto at =
            std::find(allLineWidths.begin(), allLineWidths.end(), settings_.lineWidth()) - allLineWidths.begin();
        (*widths)[static_cast<size_t>(at)]->set_active(true);
    });

    // Each switch is named in the file as the setting it turns on.
    for (Settings::Key key :
         {Settings::Key::hideSyntax, Settings::Key::inlineImages, Settings::Key::typewriter, Settings::Key::keepLineBreaks,
          Settings::Key::checkSpelling, Settings::Key::checkForUpdates}) {
        auto* toggle = ui->get_widget<Gtk::Switch>(Settings::keyName(key));
        // A switch missing from the UI file stops the build here, with its name, instead of a null
        // pointer being used below.
        if (!toggle) {
            throw std::logic_error(std::string("SettingsWindow.ui has no switch \"") + Settings::keyName(key) + "\"");
        }
        settings_.bind(key, toggle->property_active());
    }

    // Updates: checked only when the writer asks, or at start-up when turned on here; offered
    // only when the build or the distribution names a feed.
    GtkWidget* updates = adw("updates");
    // Following the setting shows or hides this part while the window is open, without reopening
    // it.
    follow(Settings::Key::updateFeed,
           [this, updates] { gtk_widget_set_visible(updates, !settings_.updateFeed().empty()); });
    GtkWidget* feed = adw("update-feed");
    gtk_editable_set_text(GTK_EDITABLE(feed), settings_.updateFeed().c_str());
    // The row emits "apply" when the writer confirms the text, so a half-typed address is not
    // stored.
    connect(feed, "apply", [this, feed] { settings_.setUpdateFeed(gtk_editable_get_text(GTK_EDITABLE(feed))); });
}

} // namespace scrivlet
