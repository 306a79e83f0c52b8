#include "editor/GtkTextSystem.h"

#include <algorithm>

#include <gtkmm/adjustment.h>
#include <gtkmm/scrolledwindow.h>

#include "util/Utf16.h"

namespace scrivlet {

EditorTextView::EditorTextView() {
    set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
    set_top_margin(48);
    set_bottom_margin(120);
    get_buffer()->set_enable_undo(true);
    add_css_class("scrivlet-editor");
}

void EditorTextView::setColumnWidth(int points) {
    if (points != columnWidth_) {
        columnWidth_ = points;
        queue_resize();
    }
}

void EditorTextView::size_allocate_vfunc(int width, int height, int baseline) {
    const int margin = std::max(28, (width - columnWidth_) / 2);
    if (get_left_margin() != margin) {
        set_left_margin(margin);
        set_right_margin(margin);
    }
    Gtk::TextView::size_allocate_vfunc(width, height, baseline);
}

GtkTextSystem::GtkTextSystem(EditorTextView& view) : view_(view), buffer_(view.get_buffer()) {
    changed_ = buffer_->signal_changed().connect([this] {
        if (delegate_) {
            delegate_->textDidChange();
        }
    });
    markSet_ = buffer_->signal_mark_set().connect(
        [this](const Gtk::TextIter&, const Glib::RefPtr<Gtk::TextMark>& mark) {
            if (delegate_ && (mark == buffer_->get_insert() || mark == buffer_->get_selection_bound())) {
                delegate_->selectionDidChange();
            }
        });
}

GtkTextSystem::~GtkTextSystem() {
    changed_.disconnect();
    markSet_.disconnect();
}

std::string GtkTextSystem::text() const { return buffer_->get_text(true); }

int64_t GtkTextSystem::length() const { return Utf16::length(text()); }

Gtk::TextIter GtkTextSystem::iterAt(const std::string& text, int64_t utf16) const {
    return buffer_->get_iter_at_offset(static_cast<int>(Utf16::toCodePoints(text, utf16)));
}

bool GtkTextSystem::setText(const std::string& text, bool keepUndo) {
    if (keepUndo) {
        // set_text would start an irreversible action, which GTK refuses inside a user action:
        // one delete and one insert make a single step that undo takes back.
        buffer_->begin_user_action();
        buffer_->erase(buffer_->begin(), buffer_->end());
        buffer_->insert(buffer_->begin(), text);
        buffer_->end_user_action();
    } else {
        buffer_->begin_irreversible_action();
        buffer_->set_text(text);
        buffer_->end_irreversible_action();
    }
    // GTK refuses some valid UTF-8 (a NUL byte) and then holds nothing of it.
    return buffer_->get_char_count() == static_cast<int>(g_utf8_strlen(text.data(), static_cast<gssize>(text.size())));
}

bool GtkTextSystem::replace(TextRange range, const std::string& replacement) {
    if (delegate_ && !delegate_->shouldChangeText(range, replacement)) {
        return false;
    }
    const std::string current = text();
    buffer_->begin_user_action();
    auto end = buffer_->erase(iterAt(current, range.location), iterAt(current, range.location + range.length));
    buffer_->insert(end, replacement);
    buffer_->end_user_action();
    return true;
}

TextRange GtkTextSystem::selectedRange() const {
    Gtk::TextIter start;
    Gtk::TextIter end;
    buffer_->get_selection_bounds(start, end);
    const std::string current = text();
    const int64_t from = Utf16::fromCodePoints(current, start.get_offset());
    return {from, Utf16::fromCodePoints(current, end.get_offset()) - from};
}

void GtkTextSystem::setSelectedRange(TextRange range) {
    const std::string current = text();
    buffer_->select_range(iterAt(current, range.location), iterAt(current, range.location + range.length));
}

void GtkTextSystem::scrollToTop() {
    if (auto* scrolled = dynamic_cast<Gtk::ScrolledWindow*>(view_.get_parent())) {
        scrolled->get_vadjustment()->set_value(0);
    }
}

} // namespace scrivlet
