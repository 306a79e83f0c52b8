#include "preferences/SettingsWindow.h"

#include <cmath>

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

namespace scrivlet {
namespace {

AdwPreferencesRow* makeRow(const char* title, Gtk::Widget& suffix) {
    GtkWidget* row = adw_action_row_new();
    adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), title);
    suffix.set_valign(Gtk::Align::CENTER);
    adw_action_row_add_suffix(ADW_ACTION_ROW(row), suffix.gobj());
    return ADW_PREFERENCES_ROW(row);
}

// A segmented choice: linked toggle buttons, one per value.
template <typename Value, size_t N>
Gtk::Box& segmented(const std::array<Value, N>& values, const std::function<Value()>& current,
                    const std::function<void(Value)>& choose, std::vector<Gtk::ToggleButton*>& buttons) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    box->add_css_class("linked");
    for (size_t i = 0; i < N; ++i) {
        auto* button = Gtk::make_managed<Gtk::ToggleButton>(std::string(displayName(values[i])));
        if (i > 0) {
            button->set_group(*buttons.front());
        }
        button->signal_toggled().connect([button, choose, current, value = values[i]] {
            if (button->get_active() && current() != value) {
                choose(value);
            }
        });
        buttons.push_back(button);
        box->append(*button);
    }
    return *box;
}

} // namespace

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
    if (shown_ == this) {
        shown_ = nullptr;
    }
    connections_.clear();
}

void SettingsWindow::follow(Settings::Key key, std::function<void()> refresh) {
    refresh();
    connections_ += settings_.signalChanged(key).connect(std::move(refresh));
}

void SettingsWindow::build() {
    GtkWidget* window = adw_preferences_window_new();
    window_ = Glib::wrap(GTK_WINDOW(window));
    window_->set_title("Preferences");
    window_->set_default_size(560, 720);
    window_->set_modal(false);
    adw_preferences_window_set_search_enabled(ADW_PREFERENCES_WINDOW(window), FALSE);

    GtkWidget* page = adw_preferences_page_new();
    GtkWidget* looks = adw_preferences_group_new();
    adw_preferences_group_set_title(ADW_PREFERENCES_GROUP(looks), "Appearance");
    auto add = [](GtkWidget* group, AdwPreferencesRow* row) {
        adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), GTK_WIDGET(row));
    };

    // Theme.
    auto themes = std::make_shared<std::vector<Gtk::ToggleButton*>>();
    auto& themeBox = segmented<AppTheme>(
        allThemes, [this] { return settings_.theme(); }, [this](AppTheme theme) { settings_.setTheme(theme); }, *themes);
    add(looks, makeRow("Theme", themeBox));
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
    factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
        auto* label = Gtk::make_managed<Gtk::Label>();
        label->set_xalign(0);
        item->set_child(*label);
    });
    auto fonts = std::make_shared<FontBook>();
    factory->signal_bind().connect([fonts](const Glib::RefPtr<Gtk::ListItem>& item) {
        auto* label = dynamic_cast<Gtk::Label*>(item->get_child());
        const auto position = item->get_position();
        if (!label || position >= allFontFamilies.size()) {
            return;
        }
        const FontFamily family = allFontFamilies[position];
        label->set_text(std::string(displayName(family)));
        fonts->setFamily(family);
        Pango::AttrList attributes;
        auto font = Pango::Attribute::create_attr_font_desc(fonts->font(13, false, false, false));
        attributes.insert(font);
        label->set_attributes(attributes);
    });
    GtkWidget* fontRow = adw_combo_row_new();
    adw_preferences_row_set_title(ADW_PREFERENCES_ROW(fontRow), "Font");
    adw_combo_row_set_model(ADW_COMBO_ROW(fontRow), G_LIST_MODEL(names->gobj()));
    adw_combo_row_set_factory(ADW_COMBO_ROW(fontRow), GTK_LIST_ITEM_FACTORY(factory->gobj()));
    follow(Settings::Key::fontFamily, [this, fontRow, fonts] {
        gtk_widget_set_tooltip_text(fontRow, fonts->drawnName(settings_.fontFamily()).c_str());
        const auto at =
            std::find(allFontFamilies.begin(), allFontFamilies.end(), settings_.fontFamily()) - allFontFamilies.begin();
        if (adw_combo_row_get_selected(ADW_COMBO_ROW(fontRow)) != static_cast<guint>(at)) {
            adw_combo_row_set_selected(ADW_COMBO_ROW(fontRow), static_cast<guint>(at));
        }
    });
    auto* held = new std::function<void()>([this, fontRow] {
        const guint at = adw_combo_row_get_selected(ADW_COMBO_ROW(fontRow));
        if (at < allFontFamilies.size() && allFontFamilies[at] != settings_.fontFamily()) {
            settings_.setFontFamily(allFontFamilies[at]);
        }
    });
    g_signal_connect_data(
        fontRow, "notify::selected",
        G_CALLBACK(+[](GObject*, GParamSpec*, gpointer data) { (*static_cast<std::function<void()>*>(data))(); }), held,
        +[](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); }, GConnectFlags(0));
    add(looks, ADW_PREFERENCES_ROW(fontRow));

    // Size: whole points from 11 to 28; the text follows while the slider moves.
    auto* sizeBox = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    auto* scale = Gtk::make_managed<Gtk::Scale>(Gtk::Orientation::HORIZONTAL);
    scale->set_range(11, 28);
    scale->set_increments(1, 1);
    scale->set_round_digits(0);
    scale->set_draw_value(false);
    scale->set_size_request(220, -1);
    auto* sizeLabel = Gtk::make_managed<Gtk::Label>();
    sizeLabel->add_css_class("numeric");
    sizeLabel->set_size_request(44, -1);
    sizeLabel->set_xalign(1);
    sizeBox->append(*scale);
    sizeBox->append(*sizeLabel);
    scale->signal_value_changed().connect([this, scale, sizeLabel] {
        const double size = std::round(scale->get_value());
        sizeLabel->set_text(sizeText(size));
        if (size != settings_.fontSize()) {
            settings_.setFontSize(size);
        }
    });
    follow(Settings::Key::fontSize, [this, scale, sizeLabel] {
        sizeLabel->set_text(sizeText(settings_.fontSize()));
        if (std::round(scale->get_value()) != std::round(settings_.fontSize())) {
            scale->set_value(settings_.fontSize());
        }
    });
    add(looks, makeRow("Size", *sizeBox));

    // Line width.
    auto widths = std::make_shared<std::vector<Gtk::ToggleButton*>>();
    auto& widthBox = segmented<LineWidth>(
        allLineWidths, [this] { return settings_.lineWidth(); }, [this](LineWidth width) { settings_.setLineWidth(width); },
        *widths);
    add(looks, makeRow("Line width", widthBox));
    follow(Settings::Key::lineWidth, [this, widths] {
        const auto at =
            std::find(allLineWidths.begin(), allLineWidths.end(), settings_.lineWidth()) - allLineWidths.begin();
        (*widths)[static_cast<size_t>(at)]->set_active(true);
    });
    adw_preferences_page_add(ADW_PREFERENCES_PAGE(page), ADW_PREFERENCES_GROUP(looks));

    // Switches.
    GtkWidget* writing = adw_preferences_group_new();
    adw_preferences_group_set_title(ADW_PREFERENCES_GROUP(writing), "Writing");
    const std::pair<const char*, Settings::Key> toggles[] = {
        {"Hide Markdown syntax away from the cursor (like Typora)", Settings::Key::hideSyntax},
        {"Show images inline (Write mode)", Settings::Key::inlineImages},
        {"Typewriter scrolling", Settings::Key::typewriter},
        {"Keep single line breaks in preview (Markua style)", Settings::Key::keepLineBreaks},
        {"Check spelling while writing", Settings::Key::checkSpelling},
    };
    auto addSwitch = [this, &add](GtkWidget* group, const char* title, Settings::Key key) {
        auto* toggle = Gtk::make_managed<Gtk::Switch>();
        settings_.bind(key, toggle->property_active());
        AdwPreferencesRow* row = makeRow(title, *toggle);
        adw_action_row_set_activatable_widget(ADW_ACTION_ROW(row), GTK_WIDGET(toggle->gobj()));
        add(group, row);
    };
    for (const auto& [title, key] : toggles) {
        addSwitch(writing, title, key);
    }
    adw_preferences_page_add(ADW_PREFERENCES_PAGE(page), ADW_PREFERENCES_GROUP(writing));

    // Updates: checked only when the writer asks, or at start-up when turned on here; offered
    // only when the build or the distribution names a feed.
    GtkWidget* updates = adw_preferences_group_new();
    follow(Settings::Key::updateFeed,
           [this, updates] { gtk_widget_set_visible(updates, !settings_.updateFeed().empty()); });
    adw_preferences_group_set_title(ADW_PREFERENCES_GROUP(updates), "Updates");
    adw_preferences_group_set_description(ADW_PREFERENCES_GROUP(updates),
                                          "Only tells you about a newer version; nothing is downloaded.");
    addSwitch(updates, "Check for updates at start-up", Settings::Key::checkForUpdates);
    GtkWidget* feed = adw_entry_row_new();
    adw_preferences_row_set_title(ADW_PREFERENCES_ROW(feed), "Release feed (https)");
    adw_entry_row_set_show_apply_button(ADW_ENTRY_ROW(feed), TRUE);
    gtk_editable_set_text(GTK_EDITABLE(feed), settings_.updateFeed().c_str());
    auto* applyFeed =
        new std::function<void()>([this, feed] { settings_.setUpdateFeed(gtk_editable_get_text(GTK_EDITABLE(feed))); });
    g_signal_connect_data(
        feed, "apply", G_CALLBACK(+[](GObject*, gpointer data) { (*static_cast<std::function<void()>*>(data))(); }),
        applyFeed, +[](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); }, GConnectFlags(0));
    adw_preferences_group_add(ADW_PREFERENCES_GROUP(updates), feed);
    adw_preferences_page_add(ADW_PREFERENCES_PAGE(page), ADW_PREFERENCES_GROUP(updates));

    adw_preferences_window_add(ADW_PREFERENCES_WINDOW(window), ADW_PREFERENCES_PAGE(page));
}

} // namespace scrivlet
