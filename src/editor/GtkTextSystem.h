#pragma once

#include <gtkmm/textview.h>

#include "editor/TextSystem.h"

namespace scrivlet {

// The editor's text view: a GtkTextView that keeps its text in a centred column of a given
// width.
class EditorTextView final : public Gtk::TextView {
public:
    EditorTextView();
    void setColumnWidth(int points);

protected:
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    int columnWidth_ = 700;
};

// The text system over a GtkTextBuffer. This is the one place where the editor's UTF-16
// positions and GTK's character offsets meet.
class GtkTextSystem final : public TextSystem {
public:
    explicit GtkTextSystem(EditorTextView& view);
    ~GtkTextSystem() override;
    GtkTextSystem(const GtkTextSystem&) = delete;
    GtkTextSystem& operator=(const GtkTextSystem&) = delete;

    void setDelegate(Delegate* delegate) override { delegate_ = delegate; }
    std::string text() const override;
    int64_t length() const override;
    bool setText(const std::string& text, bool keepUndo) override;
    void setEditable(bool editable) override { view_.set_editable(editable); }
    bool replace(TextRange range, const std::string& replacement) override;
    TextRange selectedRange() const override;
    void setSelectedRange(TextRange range) override;
    void scrollToTop() override;

private:
    Gtk::TextIter iterAt(const std::string& text, int64_t utf16) const;

    EditorTextView& view_;
    Glib::RefPtr<Gtk::TextBuffer> buffer_;
    Delegate* delegate_ = nullptr;
    sigc::connection changed_;
    sigc::connection markSet_;
};

} // namespace scrivlet
