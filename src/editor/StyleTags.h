#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/textbuffer.h>
#include <gtkmm/texttag.h>
#include <pangomm/context.h>

#include "appearance/EditorConfig.h"
#include "appearance/FontBook.h"
#include "text/TextStyle.h"

namespace scrivlet {

// The text tags that carry the styler's roles into a GtkTextBuffer. There is one tag per role
// (a font role with its traits, a colour, a paragraph look), made when first needed; a change of
// family, size or theme changes the tags' properties and never re-tags the text. Overlapping tags
// never compete: each run gets at most one tag of each kind, and the only tags that share a
// property with others — the focus dimming and the hidden syntax — are kept above all the rest.
class StyleTags final {
public:
    // `context` measures the hanging indents of list items.
    StyleTags(Glib::RefPtr<Gtk::TextBuffer> buffer, Glib::RefPtr<Pango::Context> context);

    // The look the roles take: family, size, heading scale and theme colours.
    void setAppearance(const EditorConfig& config);
    // The desktop's dark setting changed: colours of the system theme follow it.
    void recolor();
    // The text's left edge inside the view, which indented paragraphs add their indent to.
    void setLeftMargin(int pixels);

    Glib::RefPtr<Gtk::TextTag> font(FontRole role, uint8_t traits);
    Glib::RefPtr<Gtk::TextTag> foreground(const StyleColor& color) { return colorTag(color, false); }
    Glib::RefPtr<Gtk::TextTag> background(const StyleColor& color) { return colorTag(color, true); }
    Glib::RefPtr<Gtk::TextTag> paragraph(const ParagraphStyle& style);
    Glib::RefPtr<Gtk::TextTag> linkUnderline();
    Glib::RefPtr<Gtk::TextTag> strikethrough();
    Glib::RefPtr<Gtk::TextTag> hidden();
    // Focus mode's display-only colour for everything outside the active lines.
    Glib::RefPtr<Gtk::TextTag> dim();
    // The wavy underline of a misspelt word.
    Glib::RefPtr<Gtk::TextTag> misspelt();
    // A brief mark on text the editor jumped to.
    Glib::RefPtr<Gtk::TextTag> flash();
    // Marks a line for the view's drawing (a quote bar, a rule); none for a plain line. The tag
    // has no look of its own.
    Glib::RefPtr<Gtk::TextTag> decoration(const LineDecoration& decoration);

    // Whether a tag is the paragraph look of code block lines, under which the view draws the
    // code tint.
    bool isCodeParagraph(const Glib::RefPtr<Gtk::TextTag>& tag) const;
    // What a decoration tag asks the view to draw, if it is one.
    std::optional<LineDecoration> decorationOf(const Glib::RefPtr<Gtk::TextTag>& tag) const;

    // The point size of a role under the current configuration.
    double fontSize(FontRole role) const;

private:
    Glib::RefPtr<Gtk::TextTag> make(const std::string& name);
    Glib::RefPtr<Gtk::TextTag> colorTag(const StyleColor& color, bool background);
    void keepOnTop();
    void styleFont(const std::string& name, FontRole role, uint8_t traits);
    void styleColor(const std::string& name, const StyleColor& color, bool background);
    void styleParagraph(const std::string& name, const ParagraphStyle& style);
    void styleLink();
    void styleDim();

    Glib::RefPtr<Gtk::TextBuffer> buffer_;
    Glib::RefPtr<Pango::Context> context_;
    EditorConfig config_;
    FontBook fonts_;
    int leftMargin_ = 0;
    // Every tag made, by name, with what it stands for, so its look can be made again.
    std::map<std::string, std::pair<FontRole, uint8_t>> fontTags_;
    std::map<std::string, std::pair<StyleColor, bool>> colorTags_;
    std::map<std::string, ParagraphStyle> paragraphTags_;
    // The pictures named by decoration tags "picture:N": file and width fraction.
    std::vector<std::pair<std::string, double>> pictures_;
    std::map<std::pair<std::string, double>, size_t> pictureIds_;
    Glib::RefPtr<Gtk::TextTag> dim_;
    Glib::RefPtr<Gtk::TextTag> hidden_;
    Glib::RefPtr<Gtk::TextTag> link_;
};

} // namespace scrivlet
