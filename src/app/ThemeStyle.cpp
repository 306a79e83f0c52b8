#include "app/ThemeStyle.h"

#include <adwaita.h>
#include <gdkmm/display.h>
#include <gtkmm/stylecontext.h>

#include "appearance/Palette.h"
#include "appearance/StyleManager.h"
#include "appearance/ThemeColors.h"
#include "util/Decimal.h"

namespace scrivlet {

namespace {

std::string css(const Gdk::RGBA& color) { return color.to_string(); }

} // namespace

ThemeStyle::ThemeStyle(Settings& settings) : settings_(settings), provider_(Gtk::CssProvider::create()) {
    Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), provider_,
                                                GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    for (auto key : {Settings::Key::theme, Settings::Key::fontFamily, Settings::Key::fontSize}) {
        connections_ += settings_.signalChanged(key).connect([this] { apply(); });
    }
    // Under the system theme the colours follow the desktop's light or dark setting.
    darkHandler_ = g_signal_connect(
        adw_style_manager_get_default(), "notify::dark",
        G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) { static_cast<ThemeStyle*>(self)->apply(); }), this);
    apply();
}

ThemeStyle::~ThemeStyle() {
    connections_.clear();
    g_signal_handler_disconnect(adw_style_manager_get_default(), darkHandler_);
    Gtk::StyleContext::remove_provider_for_display(Gdk::Display::get_default(), provider_);
}

void ThemeStyle::apply() {
    const AppTheme theme = settings_.theme();
    Palette::setTheme(theme);
    StyleManager::apply(appearanceOf(theme));
    auto color = [](ColorField field, double alpha = 1.0) {
        return css(StyleManager::resolve(Palette::color(field, alpha)));
    };
    fonts_.setFamily(settings_.fontFamily());
    const auto font = fonts_.font(settings_.fontSize(), false, false, false);
    // A point of the settings is a CSS pixel, as in the preview. The number is written without
    // the user's locale: a German desktop would make "16,0px" of it, which CSS ignores.
    const std::string size = util::shortestDecimal(static_cast<double>(font.get_size()) / PANGO_SCALE) + "px";

    std::string style;
    style += ".scrivlet-content, .scrivlet-editor, .scrivlet-editor text, .scrivlet-empty { "
             "background-color: " +
             color(ColorField::background) + "; color: " + color(ColorField::text) + "; }\n";
    // The editor draws its caret itself, in the accent colour; GTK's stays transparent.
    style += ".scrivlet-editor { font-family: \"" + std::string(font.get_family()) + "\"; font-size: " + size +
             "; caret-color: transparent; }\n";
    style += ".scrivlet-editor text selection { background-color: " + color(ColorField::accent, Palette::selectionAlpha()) +
             "; }\n";
    style += ".scrivlet-banner { padding: 8px 12px 8px 16px; }\n";
    style += ".scrivlet-banner.warning { background-color: alpha(@warning_color, 0.18); }\n";
    style += ".scrivlet-banner.information { background-color: " + color(ColorField::accent, 0.12) + "; }\n";
    style += ".scrivlet-picture { border-radius: 6px; box-shadow: 0 2px 8px rgba(0, 0, 0, 0.08); }\n";
    // The slash menu: a card a shade off the theme's paper, the selection in the accent colour.
    // Its colours are opaque: without a compositor, what lies under a translucent border is black.
    const std::string paper = color(ColorField::background);
    const std::string ink = color(ColorField::text);
    style += "popover.scrivlet-slash > contents { padding: 0; border-radius: 10px; background-color: mix(" + paper + ", " +
             ink + ", 0.03); color: " + ink + "; border: 1px solid mix(" + paper + ", " + ink +
             ", 0.16); box-shadow: 0 4px 16px rgba(0, 0, 0, 0.16); }\n";
    style += "popover.scrivlet-slash.solid > contents { box-shadow: none; border-radius: 0; margin: 0; }\n";
    style += ".scrivlet-slash-list { padding: 6px; }\n";
    style += ".scrivlet-slash-heading { font-size: 10px; font-weight: 600; color: " + color(ColorField::syntax) +
             "; padding: 2px 8px; }\n";
    style += ".scrivlet-slash-heading.later { padding-top: 8px; }\n";
    style += ".scrivlet-slash-row { padding: 4px 6px; border-radius: 6px; }\n";
    style += ".scrivlet-slash-row.selected { background-color: " + color(ColorField::accent, 0.18) + "; }\n";
    style += ".scrivlet-slash-icon { min-width: 28px; min-height: 28px; border-radius: 6px; background-color: " +
             color(ColorField::text, 0.05) + "; box-shadow: inset 0 0 0 1px " + color(ColorField::text, 0.1) +
             "; color: " + color(ColorField::heading) + "; }\n";
    style += ".scrivlet-slash-title { font-size: 13px; }\n";
    style += ".scrivlet-slash-detail { font-size: 11px; color: " + color(ColorField::text, 0.55) + "; }\n";
    // The status bar: quiet text, its controls brighten under the pointer.
    const std::string secondary = color(ColorField::text, 0.55);
    style += ".scrivlet-quiet-bar { padding: 8px 16px; font-size: 12px; color: " + secondary + "; }\n";
    style += ".scrivlet-quiet-bar button { font-weight: normal; min-height: 0; min-width: 0; padding: 0 1px; "
             "margin: 0; background: none; box-shadow: none; color: " +
             secondary + "; }\n";
    style +=
        ".scrivlet-quiet-bar button:hover, .scrivlet-quiet-bar button.active { color: " + color(ColorField::text) + "; }\n";
    style += ".scrivlet-quiet-bar button:hover label { text-decoration-line: underline; text-decoration-color: " +
             color(ColorField::text, 0.3) + "; }\n";
    // Notes left in the text: orange, readable on the light and the dark backgrounds.
    style += std::string(".scrivlet-quiet-bar button.warning { color: ") +
             (adw_style_manager_get_dark(adw_style_manager_get_default()) ? "#ffa348" : "#c64600") + "; }\n";
    style += ".scrivlet-bar-dot { padding: 0 7px; color: " + color(ColorField::text, 0.3) + "; }\n";
    // The sidebar's selected row takes the accent colour while the keys go to the tree, and stays
    // a quiet grey while they go elsewhere (to the editor).
    style += ".scrivlet-sidebar treeview.view:selected:focus-within { background-color: alpha(@accent_bg_color, "
             "0.25); }\n";
    if (const auto sidebar = colorsOf(theme).sidebar) {
        style += ".scrivlet-sidebar, .scrivlet-sidebar treeview { background-color: " +
                 css(StyleManager::toGdk(Rgba::fromRGB(*sidebar))) + "; }\n";
    }
    provider_->load_from_data(style);
}

} // namespace scrivlet
