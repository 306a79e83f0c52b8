#include "editor/GtkTextSystem.h"

#include <algorithm>

#include <adwaita.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/scrolledwindow.h>

namespace scrivlet {

EditorTextView::EditorTextView() {
    set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
    set_top_margin(48);
    set_bottom_margin(120);
    set_left_margin(sideMargin);
    set_right_margin(sideMargin);
    get_buffer()->set_enable_undo(true);
    add_css_class("scrivlet-editor");
}

GtkTextSystem::GtkTextSystem(EditorTextView& view)
    : view_(view), buffer_(view.get_buffer()), tags_(buffer_, view.get_pango_context()) {
    tags_.setLeftMargin(EditorTextView::sideMargin);
    // Before GTK's own handlers, while the iterators still point into the old text.
    connections_.push_back(buffer_->signal_insert().connect(
        [this](const Gtk::TextIter& at, const Glib::ustring& text, int) {
            if (!loading_) {
                noteEdit(lines_.replace(locationOf(at), 0, text.raw()));
            }
        },
        false));
    connections_.push_back(buffer_->signal_erase().connect(
        [this](const Gtk::TextIter& from, const Gtk::TextIter& to) {
            if (!loading_) {
                const int64_t start = locationOf(from);
                noteEdit(lines_.replace(start, locationOf(to) - start, ""));
            }
        },
        false));
    connections_.push_back(buffer_->signal_changed().connect([this] {
        if (userActionDepth_ == 0) {
            finishEdits();
        }
    }));
    connections_.push_back(buffer_->signal_begin_user_action().connect([this] { ++userActionDepth_; }));
    connections_.push_back(buffer_->signal_end_user_action().connect([this] {
        if (--userActionDepth_ <= 0) {
            userActionDepth_ = 0;
            finishEdits();
        }
    }));
    connections_.push_back(buffer_->property_cursor_position().signal_changed().connect([this] { selectionMoved(); }));
    connections_.push_back(buffer_->signal_mark_set().connect(
        [this](const Gtk::TextIter&, const Glib::RefPtr<Gtk::TextMark>& mark) {
            if (mark == buffer_->get_selection_bound()) {
                selectionMoved();
            }
        }));
    // Under the system theme the colours follow the desktop's light or dark setting.
    darkHandler_ = g_signal_connect(adw_style_manager_get_default(), "notify::dark",
                                    G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
                                        static_cast<GtkTextSystem*>(self)->tags_.recolor();
                                    }),
                                    this);
}

GtkTextSystem::~GtkTextSystem() {
    g_signal_handler_disconnect(adw_style_manager_get_default(), darkHandler_);
    for (auto& connection : connections_) {
        connection.disconnect();
    }
}

Gtk::TextIter GtkTextSystem::iterAt(int64_t location) const {
    location = std::clamp<int64_t>(location, 0, lines_.length());
    const int64_t line = lines_.lineAt(location);
    return buffer_->get_iter_at_line_offset(static_cast<int>(line),
                                            static_cast<int>(lines_.characterColumn(line, location)));
}

int64_t GtkTextSystem::locationOf(const Gtk::TextIter& iter) const {
    return lines_.locationOf(iter.get_line(), iter.get_line_offset());
}

void GtkTextSystem::noteEdit(const LineTable::Edit& edit) {
    if (!pendingEdit_) {
        pendingEdit_ = edit;
        return;
    }
    // Both edits as one: the union of their lines, counted in the text before the first and
    // after the second.
    const LineTable::Edit& earlier = *pendingEdit_;
    const int64_t first = std::min(earlier.firstLine, edit.firstLine);
    const int64_t end = std::max(earlier.firstLine + earlier.addedLines, edit.firstLine + edit.removedLines);
    const int64_t removed = (end - first) - (earlier.addedLines - earlier.removedLines);
    const int64_t added = end + edit.addedLines - edit.removedLines - first;
    pendingEdit_ = LineTable::Edit{first, removed, added};
}

void GtkTextSystem::finishEdits() {
    if (loading_) {
        return;
    }
    if (pendingEdit_) {
        const LineTable::Edit edit = *pendingEdit_;
        pendingEdit_.reset();
        if (delegate_) {
            delegate_->textDidChange(edit);
        }
        selectionPending_ = true;
    }
    if (selectionPending_) {
        selectionPending_ = false;
        if (delegate_) {
            delegate_->selectionDidChange();
        }
    }
}

void GtkTextSystem::selectionMoved() {
    if (loading_) {
        return;
    }
    // During an edit the delegate hears of the caret once the edit is finished.
    if (pendingEdit_ || userActionDepth_ > 0) {
        selectionPending_ = true;
    } else if (delegate_) {
        delegate_->selectionDidChange();
    }
}

bool GtkTextSystem::setText(const std::string& text, bool keepUndo) {
    loading_ = true;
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
    const bool whole = buffer_->get_char_count() ==
                       static_cast<int>(g_utf8_strlen(text.data(), static_cast<gssize>(text.size())));
    lines_.setText(whole ? text : std::string(buffer_->get_text(true)));
    pendingEdit_.reset();
    selectionPending_ = false;
    loading_ = false;
    return whole;
}

bool GtkTextSystem::replace(TextRange range, const std::string& replacement) {
    if (delegate_ && !delegate_->shouldChangeText(range, replacement)) {
        return false;
    }
    buffer_->begin_user_action();
    auto end = buffer_->erase(iterAt(range.location), iterAt(range.location + range.length));
    buffer_->insert(end, replacement);
    buffer_->end_user_action();
    return true;
}

TextRange GtkTextSystem::selectedRange() const {
    Gtk::TextIter start;
    Gtk::TextIter end;
    buffer_->get_selection_bounds(start, end);
    const int64_t from = locationOf(start);
    return {from, locationOf(end) - from};
}

void GtkTextSystem::setSelectedRange(TextRange range) {
    buffer_->select_range(iterAt(range.location), iterAt(range.location + range.length));
}

void GtkTextSystem::scrollToTop() {
    if (auto* scrolled = dynamic_cast<Gtk::ScrolledWindow*>(view_.get_ancestor(GTK_TYPE_SCROLLED_WINDOW))) {
        scrolled->get_vadjustment()->set_value(0);
    }
}

void GtkTextSystem::setAppearance(const EditorConfig& config) { tags_.setAppearance(config); }

void GtkTextSystem::setLineStyle(int64_t line, const LineStyle& style) {
    if (line < 0 || line >= lines_.lineCount()) {
        return;
    }
    Gtk::TextIter start = buffer_->get_iter_at_line(static_cast<int>(line));
    Gtk::TextIter next = start;
    next.forward_line();
    buffer_->remove_all_tags(start, next);
    buffer_->apply_tag(tags_.paragraph(style.paragraph), start, next);

    const std::u16string_view units = lines_.units();
    int64_t unit = lines_.lineStart(line);
    const int64_t lineEnd = unit + lines_.lineLength(line);
    Gtk::TextIter from = start;
    for (const StyleRun& run : style.runs) {
        const int64_t runEnd = std::min(lines_.lineStart(line) + run.location + run.length, lineEnd);
        int characters = 0;
        for (; unit < runEnd; ++unit) {
            const char16_t u = units[static_cast<size_t>(unit)];
            characters += (u >= 0xDC00 && u <= 0xDFFF) ? 0 : 1;
        }
        Gtk::TextIter to = from;
        to.forward_chars(characters);
        const CharStyle& look = run.style;
        if (look.hidden) {
            buffer_->apply_tag(tags_.hidden(), from, to);
        } else {
            // The view's own font and colour are the body role's; only what differs is tagged.
            if (look.font != FontRole::body || look.traits != noTraits) {
                buffer_->apply_tag(tags_.font(look.font, look.traits), from, to);
            }
            if (!(look.foreground == StyleColor::of(ColorField::text)) && look.foreground.kind != StyleColor::Kind::none) {
                buffer_->apply_tag(tags_.foreground(look.foreground), from, to);
            }
            if (look.background.kind != StyleColor::Kind::none) {
                buffer_->apply_tag(tags_.background(look.background), from, to);
            }
            if (look.linkUnderline) {
                buffer_->apply_tag(tags_.linkUnderline(), from, to);
            }
            if (look.strikethrough) {
                buffer_->apply_tag(tags_.strikethrough(), from, to);
            }
        }
        from = to;
    }
    if (dimming_) {
        redim(start, next);
    }
}

void GtkTextSystem::redim(const Gtk::TextIter& from, const Gtk::TextIter& to) {
    const Gtk::TextIter keepFrom = iterAt(undimmed_.location);
    const Gtk::TextIter keepTo = iterAt(undimmed_.location + undimmed_.length);
    if (from < keepFrom) {
        buffer_->apply_tag(tags_.dim(), from, std::min(to, keepFrom));
    }
    if (to > keepTo) {
        buffer_->apply_tag(tags_.dim(), std::max(from, keepTo), to);
    }
}

void GtkTextSystem::setDimming(bool on, TextRange undimmed) {
    buffer_->remove_tag(tags_.dim(), buffer_->begin(), buffer_->end());
    dimming_ = on;
    undimmed_ = undimmed;
    if (on) {
        redim(buffer_->begin(), buffer_->end());
    }
}

} // namespace scrivlet
