#include "editor/StyleTags.h"

#include <algorithm>
#include <cstdio>

#include <gtkmm/texttagtable.h>
#include <pangomm/layout.h>

#include "appearance/Palette.h"
#include "appearance/StyleManager.h"

namespace scrivlet {

namespace {

// Room the quote bar takes on the left of quotes and blurbs.
constexpr int quoteIndent = 22;
// Pango's smallest size: hidden syntax takes (almost) no room.
constexpr int hiddenSize = 1;

int headingLevel(FontRole role) {
    switch (role) {
    case FontRole::heading1: return 1;
    case FontRole::heading2: return 2;
    case FontRole::heading3: return 3;
    case FontRole::heading4: return 4;
    case FontRole::heading5: return 5;
    case FontRole::heading6: return 6;
    default: return 0;
    }
}

int headingLevel(ParagraphRole role) {
    switch (role) {
    case ParagraphRole::heading1: return 1;
    case ParagraphRole::heading2: return 2;
    case ParagraphRole::heading3: return 3;
    case ParagraphRole::heading4: return 4;
    case ParagraphRole::heading5: return 5;
    case ParagraphRole::heading6: return 6;
    default: return 0;
    }
}

FontRole headingFont(int level) { return static_cast<FontRole>(static_cast<int>(FontRole::heading1) + level - 1); }

std::string colorName(const StyleColor& color) {
    if (color.kind == StyleColor::Kind::fixed) {
        char name[16];
        std::snprintf(name, sizeof name, "#%06x", static_cast<unsigned>(color.rgb & 0xffffff));
        return name;
    }
    return std::to_string(static_cast<int>(color.field));
}

Gdk::RGBA colorNow(const StyleColor& color, double alpha = 1.0) {
    if (color.kind == StyleColor::Kind::fixed) {
        return StyleManager::toGdk(Rgba::fromRGB(color.rgb, alpha));
    }
    return StyleManager::resolve(Palette::color(color.field, alpha));
}

void setLineHeight(const Glib::RefPtr<Gtk::TextTag>& tag, double factor) {
    g_object_set(tag->gobj(), "line-height", static_cast<float>(factor), nullptr);
}

} // namespace

StyleTags::StyleTags(Glib::RefPtr<Gtk::TextBuffer> buffer, Glib::RefPtr<Pango::Context> context)
    : buffer_(std::move(buffer)), context_(std::move(context)) {}

Glib::RefPtr<Gtk::TextTag> StyleTags::make(const std::string& name) {
    auto tag = buffer_->get_tag_table()->lookup(name);
    if (!tag) {
        tag = buffer_->create_tag(name);
        keepOnTop();
    }
    return tag;
}

void StyleTags::keepOnTop() {
    const int count = buffer_->get_tag_table()->get_size();
    if (dim_) {
        dim_->set_priority(count - 1);
    }
    if (hidden_) {
        hidden_->set_priority(count - 1);
    }
}

double StyleTags::fontSize(FontRole role) const {
    static constexpr double headingFactors[] = {1.6, 1.35, 1.18, 1.06, 1.0, 1.0};
    const double size = config_.fontSize;
    if (const int level = headingLevel(role)) {
        return config_.scaleHeadings ? size * headingFactors[level - 1] : size;
    }
    switch (role) {
    case FontRole::code: return size * 0.92;
    case FontRole::attribute: return size * 0.82;
    case FontRole::plain: return std::max(size - 2, 11.0);
    default: return size;
    }
}

void StyleTags::styleFont(const std::string& name, FontRole role, uint8_t traits) {
    const bool mono = role == FontRole::code || role == FontRole::attribute || role == FontRole::plain;
    const bool quoteItalic = role == FontRole::quote && !isMonospaced(config_.family);
    const bool bold = headingLevel(role) > 0 || (traits & boldTrait) != 0;
    const bool italic = quoteItalic || (traits & italicTrait) != 0;
    const Pango::FontDescription font = fonts_.font(fontSize(role), bold, italic, mono);
    // The face without a size, scaled from the view's own size: a new text size is then one
    // change of the view's font, and no tag changes with it.
    auto tag = make(name);
    tag->property_family() = font.get_family();
    tag->property_weight() = static_cast<int>(font.get_weight());
    tag->property_style() = font.get_style();
    tag->property_scale() = fontSize(role) / config_.fontSize;
}

void StyleTags::styleColor(const std::string& name, const StyleColor& color, bool background) {
    auto tag = make(name);
    if (background) {
        tag->property_background_rgba() = colorNow(color);
    } else {
        tag->property_foreground_rgba() = colorNow(color);
    }
}

void StyleTags::styleParagraph(const std::string& name, const ParagraphStyle& style) {
    auto tag = make(name);
    double lineHeight = 1.5;
    int above = 0;
    int below = 0;
    int indent = 0;
    int hanging = 0;
    switch (style.role) {
    case ParagraphRole::plain: lineHeight = 1.3; break;
    case ParagraphRole::code:
        // The tint across the column is drawn by the view (GTK's paragraph background runs on
        // to the width of the widest line it has laid out, past the column when the view narrows).
        lineHeight = 1.35;
        break;
    case ParagraphRole::quote: indent = quoteIndent; break;
    case ParagraphRole::rule:
        above = 12;
        below = 24;
        break;
    case ParagraphRole::picture:
        // The picture is drawn 10 points below the line; 12 more stay free under it.
        above = 6;
        below = style.pictureHeight + 22;
        break;
    case ParagraphRole::list: {
        auto layout = Pango::Layout::create(context_);
        Pango::FontDescription body = fonts_.font(config_.fontSize, false, false, false);
        body.set_absolute_size(config_.fontSize * PANGO_SCALE);
        layout->set_font_description(body);
        layout->set_text(style.hangingPrefix);
        int width = 0;
        int height = 0;
        layout->get_pixel_size(width, height);
        hanging = width;
        break;
    }
    default:
        if (const int level = headingLevel(style.role)) {
            lineHeight = 1.3;
            const double size = fontSize(headingFont(level));
            above = static_cast<int>(std::lround(size * (level <= 2 ? 0.5 : 0.25)));
        }
    }
    // Every property set makes GTK lay out all the text with the tag again: only what changed is set.
    float currentHeight = 0;
    g_object_get(tag->gobj(), "line-height", &currentHeight, nullptr);
    if (currentHeight != static_cast<float>(lineHeight)) {
        setLineHeight(tag, lineHeight);
    }
    if (tag->property_pixels_above_lines() != above) {
        tag->property_pixels_above_lines() = above;
    }
    if (tag->property_pixels_below_lines() != below) {
        tag->property_pixels_below_lines() = below;
    }
    // A tag's left margin replaces the view's, so the view's is added in. A negative indent hangs
    // the lines after the first by its width (the first starts at the margin): a list item's
    // marker starts at the column's edge and its wrapped lines line up under its text.
    if ((indent || hanging) &&
        (tag->property_left_margin() != leftMargin_ + indent || tag->property_indent() != -hanging)) {
        tag->property_left_margin() = leftMargin_ + indent;
        tag->property_indent() = -hanging;
    }
}

void StyleTags::styleLink() { link_->property_underline_rgba() = colorNow(StyleColor::of(ColorField::link), 0.35); }

void StyleTags::styleDim() { dim_->property_foreground_rgba() = colorNow(StyleColor::of(ColorField::dimmed)); }

Glib::RefPtr<Gtk::TextTag> StyleTags::font(FontRole role, uint8_t traits) {
    const std::string name = "font:" + std::to_string(static_cast<int>(role)) + ":" + std::to_string(traits);
    if (!fontTags_.contains(name)) {
        fontTags_.emplace(name, std::make_pair(role, traits));
        styleFont(name, role, traits);
    }
    return make(name);
}

Glib::RefPtr<Gtk::TextTag> StyleTags::colorTag(const StyleColor& color, bool background) {
    const std::string name = (background ? "bg:" : "fg:") + colorName(color);
    if (!colorTags_.contains(name)) {
        colorTags_.emplace(name, std::make_pair(color, background));
        styleColor(name, color, background);
    }
    return make(name);
}

Glib::RefPtr<Gtk::TextTag> StyleTags::paragraph(const ParagraphStyle& style) {
    const std::string name = "para:" + std::to_string(static_cast<int>(style.role)) + ":" +
                             std::to_string(style.pictureHeight) + ":" + style.hangingPrefix;
    if (!paragraphTags_.contains(name)) {
        paragraphTags_.emplace(name, style);
        styleParagraph(name, style);
    }
    return make(name);
}

Glib::RefPtr<Gtk::TextTag> StyleTags::linkUnderline() {
    if (!link_) {
        link_ = make("link-underline");
        link_->property_underline() = Pango::Underline::SINGLE;
        styleLink();
    }
    return link_;
}

Glib::RefPtr<Gtk::TextTag> StyleTags::strikethrough() {
    auto tag = make("strikethrough");
    tag->property_strikethrough() = true;
    return tag;
}

Glib::RefPtr<Gtk::TextTag> StyleTags::hidden() {
    if (!hidden_) {
        // Not `invisible`: invisible text is left out of what is copied, cut and dragged, and a
        // writer who copies a paragraph must get its Markdown. A tiny transparent face takes no
        // room and is not seen, and the characters stay where the caret and the clipboard see
        // them.
        hidden_ = make("hidden");
        hidden_->property_size() = hiddenSize;
        hidden_->property_foreground_rgba() = Gdk::RGBA(0, 0, 0, 0);
        hidden_->property_background_rgba() = Gdk::RGBA(0, 0, 0, 0);
        hidden_->property_underline() = Pango::Underline::NONE;
        hidden_->property_strikethrough() = false;
        keepOnTop();
    }
    return hidden_;
}

Glib::RefPtr<Gtk::TextTag> StyleTags::dim() {
    if (!dim_) {
        dim_ = make("dim");
        styleDim();
        keepOnTop();
    }
    return dim_;
}

Glib::RefPtr<Gtk::TextTag> StyleTags::misspelt() {
    auto tag = buffer_->get_tag_table()->lookup("misspelt");
    if (!tag) {
        tag = make("misspelt");
        tag->property_underline() = Pango::Underline::ERROR;
        // The error colour of the blurbs, which reads as a warning in every theme.
        tag->property_underline_rgba() = StyleManager::toGdk(Rgba::fromRGB(0xD9534F));
    }
    return tag;
}

Glib::RefPtr<Gtk::TextTag> StyleTags::flash() {
    auto tag = make("flash");
    tag->property_background_rgba() = colorNow(StyleColor::of(ColorField::highlight));
    return tag;
}

Glib::RefPtr<Gtk::TextTag> StyleTags::decoration(const LineDecoration& decoration) {
    if (!decoration.picturePath.empty()) {
        const auto key = std::make_pair(decoration.picturePath, decoration.widthFraction);
        auto [it, added] = pictureIds_.try_emplace(key, pictures_.size());
        if (added) {
            pictures_.push_back(key);
        }
        return make("picture:" + std::to_string(it->second));
    }
    if (decoration.rule) {
        return make("rule");
    }
    switch (decoration.bar) {
    case LineDecoration::Bar::quote: return make("bar:quote");
    case LineDecoration::Bar::blurb: return make("bar:" + colorName(decoration.barColor));
    case LineDecoration::Bar::none: break;
    }
    return {};
}

std::optional<LineDecoration> StyleTags::decorationOf(const Glib::RefPtr<Gtk::TextTag>& tag) const {
    const std::string name = tag->property_name().get_value().raw();
    LineDecoration decoration;
    if (name.starts_with("picture:")) {
        const auto& picture = pictures_.at(std::stoul(name.substr(8)));
        decoration.picturePath = picture.first;
        decoration.widthFraction = picture.second;
    } else if (name == "rule") {
        decoration.rule = true;
    } else if (name == "bar:quote") {
        decoration.bar = LineDecoration::Bar::quote;
    } else if (name.starts_with("bar:#") && name.size() == 11) {
        decoration.bar = LineDecoration::Bar::blurb;
        decoration.barColor = StyleColor::fixed(static_cast<uint32_t>(std::stoul(name.substr(5), nullptr, 16)));
    } else if (name.starts_with("bar:")) {
        decoration.bar = LineDecoration::Bar::blurb;
        decoration.barColor = StyleColor::of(static_cast<ColorField>(std::stoi(name.substr(4))));
    } else {
        return std::nullopt;
    }
    return decoration;
}

bool StyleTags::isCodeParagraph(const Glib::RefPtr<Gtk::TextTag>& tag) const {
    const auto it = paragraphTags_.find(tag->property_name().get_value().raw());
    return it != paragraphTags_.end() && it->second.role == ParagraphRole::code;
}

void StyleTags::setAppearance(const EditorConfig& config) {
    const bool facesChanged = config.family != config_.family || config.scaleHeadings != config_.scaleHeadings;
    const bool sizeChanged = config.fontSize != config_.fontSize;
    const bool colorsChanged = config.theme != config_.theme;
    config_ = config;
    fonts_.setFamily(config.family);
    for (const auto& [name, font] : fontTags_) {
        // Only the plain-text face's scale depends on the size (it never goes below 11 points).
        if (facesChanged || (sizeChanged && font.first == FontRole::plain)) {
            styleFont(name, font.first, font.second);
        }
    }
    if (facesChanged || sizeChanged) {
        for (const auto& [name, style] : paragraphTags_) {
            // Space before headings and the hanging indent of list items follow the size.
            if (headingLevel(style.role) > 0 || style.role == ParagraphRole::list) {
                styleParagraph(name, style);
            }
        }
    }
    if (colorsChanged) {
        recolor();
    }
}

void StyleTags::recolor() {
    for (const auto& [name, color] : colorTags_) {
        styleColor(name, color.first, color.second);
    }
    if (link_) {
        styleLink();
    }
    if (dim_) {
        styleDim();
    }
}

void StyleTags::setLeftMargin(int pixels) {
    if (pixels == leftMargin_) {
        return;
    }
    leftMargin_ = pixels;
    for (const auto& [name, style] : paragraphTags_) {
        if (style.role == ParagraphRole::quote || style.role == ParagraphRole::list) {
            styleParagraph(name, style);
        }
    }
}

} // namespace scrivlet
