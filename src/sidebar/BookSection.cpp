/*
 * Shows a book's chapters as a list with titles, word counts and headings, and turns row
 * activation, Alt+Up/Down, drops and calls from outside into actions on the workspace or the book.
 * Data flows one way: an edit goes to book_, and the rows follow when its change signal runs
 * rebuild; no edit touches the list directly. A row's index is also the chapter's index in the
 * outline's chapters and summaries and in wordLabels_, so these must stay in step. Edits end in
 * report, which shows a toast with an undo, or the reason why nothing changed.
 */
#include "sidebar/BookSection.h"

#include <gdkmm/contentprovider.h>
#include <gtkmm/dragsource.h>
#include <gtkmm/droptarget.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/image.h>

#include "util/GroupedCount.h"
#include "util/Paths.h"

namespace scrivlet {

namespace {

// The switch has no default, so a compiler can warn when an enumerator is added; the empty string
// covers a value that is none of them.
const char* matterLabel(Matter matter) {
    switch (matter) {
    case Matter::front: return "Front matter";
    case Matter::main: return "Main matter";
    case Matter::back: return "Back matter";
    }
    return "";
}

// The label is managed: the container it is appended to owns it, and it goes when its row or
// header does.
Gtk::Label* smallLabel(const std::string& text, const char* cssClass) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->add_css_class("caption");
    label->add_css_class(cssClass);
    return label;
}

} // namespace

BookSection::BookSection(std::shared_ptr<Workspace> workspace, std::shared_ptr<BookWatch> book, Toast toast)
    : Gtk::Box(Gtk::Orientation::VERTICAL), workspace_(std::move(workspace)), book_(std::move(book)),
      toast_(std::move(toast)) {
    add_css_class("scrivlet-book");
    title_.set_text("Book");
    title_.add_css_class("heading");
    title_.set_xalign(0);
    title_.set_hexpand(true);
    total_.add_css_class("dim-label");
    total_.add_css_class("caption");
    header_.set_margin_start(12);
    header_.set_margin_end(12);
    header_.set_margin_bottom(4);
    header_.append(title_);
    header_.append(total_);
    append(header_);

    // Without a Book.txt the book is the folder's natural order; one command writes it down.
    create_.set_label("Create Book.txt");
    create_.set_tooltip_text("Write the chapters' order into Book.txt, to reorder them");
    create_.add_css_class("flat");
    create_.set_halign(Gtk::Align::START);
    create_.set_margin_start(6);
    create_.signal_clicked().connect([this] { createManifest(); });
    append(create_);

    list_.set_selection_mode(Gtk::SelectionMode::SINGLE);
    list_.add_css_class("navigation-sidebar");
    list_.set_header_func(sigc::mem_fun(*this, &BookSection::setHeader));
    list_.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
        const auto& book = book_->book();
        const auto index = static_cast<size_t>(row->get_index());
        if (syncing_ || !book || index >= book->book.chapters.size() ||
            book->book.chapters[index].status != BookChapter::Status::present) {
            return;
        }
        workspace_->select(book->book.chapters[index].path);
        activate_action("win.focus-editor");
    });
    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [this](guint keyval, guint, Gdk::ModifierType state) {
            // Only these three modifiers are compared, so Caps Lock or Num Lock does not get in
            // the way, while Alt+Shift+Up is not taken. Plain arrows return false and are left to
            // the list's own navigation.
            const auto modifiers =
                state & (Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::ALT_MASK | Gdk::ModifierType::SHIFT_MASK);
            if (modifiers != Gdk::ModifierType::ALT_MASK) {
                return false;
            }
            if (keyval == GDK_KEY_Up || keyval == GDK_KEY_KP_Up) {
                // The key counts as handled even when the row is already at the end and nothing
                // moves.
                moveFocused(-1);
                return true;
            }
            if (keyval == GDK_KEY_Down || keyval == GDK_KEY_KP_Down) {
                moveFocused(1);
                return true;
            }
            return false;
        },
        false);
    list_.add_controller(keys);
    auto drop = Gtk::DropTarget::create(G_TYPE_INT, Gdk::DragAction::MOVE);
    drop->signal_drop().connect(
        [this](const Glib::ValueBase& value, double, double y) {
            // Null when the pointer is below the last row, so a drop there is refused. Otherwise
            // the dragged chapter is to take the index of the row under the pointer.
            auto* row = list_.get_row_at_y(static_cast<int>(y));
            if (!row || !G_VALUE_HOLDS_INT(value.gobj())) {
                return false;
            }
            const int from = g_value_get_int(value.gobj());
            if (from < 0 || from == row->get_index()) {
                return false;
            }
            move(static_cast<size_t>(from), static_cast<size_t>(row->get_index()));
            return true;
        },
        false);
    list_.add_controller(drop);

    // A long book scrolls within the section and leaves room for the file tree below.
    scroller_.set_child(list_);
    scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    // The section is as tall as its rows until they reach 320 pixels; from there on the list
    // scrolls.
    scroller_.set_propagate_natural_height(true);
    scroller_.set_max_content_height(320);
    append(scroller_);

    // Both signals belong to shared objects that can outlive this widget. Binding with
    // sigc::mem_fun to a trackable object lets a sigc signal drop the slot when the widget is
    // destroyed.
    book_->signalChanged().connect(sigc::mem_fun(*this, &BookSection::rebuild));
    workspace_->signalSelectionChanged().connect(sigc::mem_fun(*this, &BookSection::showSelection));
    // The book may have been read before the signals were connected, so what it holds now is shown
    // at once.
    rebuild();
}

// Brings the section in line with the book. Rows are replaced only when chapters, titles or parts
// differ; a change in the word counts alone just rewrites labels, so the rows keep their focus and
// the list its scroll position.
void BookSection::rebuild() {
    const auto& book = book_->book();
    set_visible(book.has_value());
    if (!book || !showsRowsOf(*book)) {
        syncing_ = true;
        while (auto* row = list_.get_row_at_index(0)) {
            list_.remove(*row);
        }
        syncing_ = false;
        // The labels are destroyed with their rows, so the pointers have to go together with them.
        // An empty wordLabels_ is also the sign below that rows must be built.
        wordLabels_.clear();
        shownChapters_.clear();
        shownTitles_.clear();
    }
    if (!book) {
        focusAfterRead_.reset();
        return;
    }
    create_.set_visible(!book->book.manifestPath);
    if (wordLabels_.empty() && !book->book.chapters.empty()) {
        for (size_t i = 0; i < book->book.chapters.size(); ++i) {
            auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
            // Called in ascending order, since rowContent appends to wordLabels_ and the position
            // there must equal the row's index.
            row->set_child(*rowContent(i));
            setUpDragging(*row, i);
            list_.append(*row);
        }
        // Kept as a copy to compare with the next outline in showsRowsOf.
        shownChapters_ = book->book.chapters;
        for (const ChapterSummary& summary : book->summaries) {
            shownTitles_.emplace_back(summary.title, summary.part);
        }
    }
    showCounts();
    showSelection();
    // After a move by keyboard the focused row has been replaced, so the focus goes to the row at
    // the chapter's new place. The request is good for one rebuild, even if no such row exists.
    if (focusAfterRead_) {
        if (auto* row = list_.get_row_at_index(static_cast<int>(*focusAfterRead_))) {
            row->grab_focus();
        }
        focusAfterRead_.reset();
    }
}

// False when there are no rows yet, which sends rebuild down the path that builds them. Word
// counts are left out of the comparison on purpose: showCounts updates them in place.
bool BookSection::showsRowsOf(const BookOutline& book) const {
    if (wordLabels_.empty() || book.book.chapters != shownChapters_ || book.summaries.size() != shownTitles_.size()) {
        return false;
    }
    for (size_t i = 0; i < shownTitles_.size(); ++i) {
        if (shownTitles_[i].first != book.summaries[i].title || shownTitles_[i].second != book.summaries[i].part) {
            return false;
        }
    }
    return true;
}

// Needs a book, and rows that match its summaries. Until the outline is marked as counted, the
// labels and the total are filled but hidden, so no provisional numbers show.
void BookSection::showCounts() {
    const BookOutline& book = *book_->book();
    int64_t words = 0;
    for (size_t i = 0; i < wordLabels_.size(); ++i) {
        words += book.summaries[i].words;
        // Null for a chapter that is not present; its row shows the problem instead of a count.
        if (Gtk::Label* label = wordLabels_[i]) {
            label->set_text(util::groupedCount(book.summaries[i].words));
            label->set_visible(book.counted);
        }
    }
    total_.set_visible(book.counted);
    total_.set_text(util::groupedCount(words) + " words");
}

// Builds a row's content and, as a side effect, adds exactly one entry to wordLabels_, null or
// not, so that later rows keep their index.
Gtk::Widget* BookSection::rowContent(size_t index) {
    const BookChapter& chapter = book_->book()->book.chapters[index];
    const ChapterSummary& summary = book_->book()->summaries[index];
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    content->set_valign(Gtk::Align::CENTER);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    content->append(*line);
    const bool present = chapter.status == BookChapter::Status::present;
    if (!present) {
        auto* warning = Gtk::make_managed<Gtk::Image>();
        warning->set_from_icon_name("dialog-warning-symbolic");
        warning->add_css_class("warning");
        line->append(*warning);
    }
    auto* title = Gtk::make_managed<Gtk::Label>(summary.title);
    title->set_xalign(0);
    title->set_hexpand(true);
    title->set_ellipsize(Pango::EllipsizeMode::END);
    line->append(*title);
    if (chapter.inSample) {
        auto* sample = smallLabel("Sample", "accent");
        sample->set_tooltip_text("In Sample.txt");
        line->append(*sample);
    }
    Gtk::Label* words = nullptr;
    if (present) {
        // Filled in by showCounts, when the words are counted.
        words = smallLabel("", "dim-label");
        line->append(*words);
    } else {
        auto* problem = smallLabel(chapter.problem, "warning");
        problem->set_xalign(0);
        problem->set_wrap(true);
        content->append(*problem);
    }
    wordLabels_.push_back(words);
    content->set_tooltip_text(util::displayText(chapter.entry) + (present ? "" : " — " + chapter.problem));
    return content;
}

// Called by the list box for a row and the one above it, null for the first. With chapters in
// front, main, main and back matter, rows 0, 1 and 3 get a matter label; a part title is added
// wherever the summary has one.
void BookSection::setHeader(Gtk::ListBoxRow* row, Gtk::ListBoxRow* before) {
    const auto& book = book_->book();
    const auto index = static_cast<size_t>(row->get_index());
    // While old rows are being removed the book is already the new one and may be shorter, so a
    // row can lie past its end.
    if (!book || index >= book->book.chapters.size()) {
        row->unset_header();
        return;
    }
    const Matter matter = book->book.chapters[index].matter;
    const std::optional<Matter> previous =
        before ? std::optional(book->book.chapters[static_cast<size_t>(before->get_index())].matter) : std::nullopt;
    // A book in main matter throughout names no matter; one with front or back matter names
    // where each begins.
    const bool newMatter = previous ? *previous != matter : matter != Matter::main;
    const auto& part = book->summaries[index].part;
    if (!newMatter && !part) {
        row->unset_header();
        return;
    }
    auto* labels = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    labels->set_margin_start(12);
    labels->set_margin_top(before ? 6 : 0);
    if (newMatter) {
        auto* label = smallLabel(matterLabel(matter), "dim-label");
        label->set_xalign(0);
        labels->append(*label);
    }
    if (part) {
        auto* label = Gtk::make_managed<Gtk::Label>(*part);
        label->add_css_class("heading");
        label->set_xalign(0);
        label->set_ellipsize(Pango::EllipsizeMode::END);
        labels->append(*label);
    }
    row->set_header(*labels);
}

// Selects the row of the workspace's selected file, or none when that file is not a chapter,
// nothing is selected or there is no book.
void BookSection::showSelection() {
    const auto& book = book_->book();
    const auto chapter = book && workspace_->selection() ? chapterOf(book->book, *workspace_->selection()) : std::nullopt;
    auto* row = chapter ? list_.get_row_at_index(static_cast<int>(*chapter)) : nullptr;
    // Also true when both are null, so nothing is done when no row is or should be selected.
    if (row == list_.get_selected_row()) {
        return;
    }
    // Marks the change as the section's own: the activation handler ignores rows while this is
    // set.
    syncing_ = true;
    if (row) {
        list_.select_row(*row);
    } else {
        list_.unselect_all();
    }
    syncing_ = false;
}

void BookSection::moveFocused(int step) {
    // The list's direct child on the way to the focused widget, so a row is found even when the
    // focus is on something inside it; null when the focus is outside the list.
    GtkWidget* child = gtk_widget_get_focus_child(GTK_WIDGET(list_.gobj()));
    auto* focused = child ? dynamic_cast<Gtk::ListBoxRow*>(Glib::wrap(child)) : nullptr;
    const auto& book = book_->book();
    if (!focused || !book) {
        return;
    }
    const int from = focused->get_index();
    // In a book of five chapters, row 4 moved down gives 5 and row 0 moved up gives -1; both are
    // refused.
    const int to = from + step;
    if (to < 0 || to >= static_cast<int>(book->book.chapters.size())) {
        return;
    }
    // Set before the move, so that it is in place however soon the book signals its change; report
    // clears it when the move fails.
    focusAfterRead_ = static_cast<size_t>(to);
    move(static_cast<size_t>(from), static_cast<size_t>(to));
}

void BookSection::move(size_t from, size_t to) {
    // Read before the move, because afterwards the index may stand for another chapter. Needs a
    // book and an index within it.
    const std::string title = book_->book()->summaries[from].title;
    report(book_->move(from, to), "“" + title + "” moved");
}

// The drag carries the row's index as an int, the type the list's drop target accepts. The index
// can be captured once, since a new order of chapters brings new rows.
void BookSection::setUpDragging(Gtk::ListBoxRow& row, size_t index) {
    auto drag = Gtk::DragSource::create();
    drag->set_actions(Gdk::DragAction::MOVE);
    drag->signal_prepare().connect(
        [index](double, double) {
            Glib::Value<int> value;
            value.init(Glib::Value<int>::value_type());
            value.set(static_cast<int>(index));
            return Gdk::ContentProvider::create(value);
        },
        false);
    row.add_controller(drag);
}

void BookSection::addChapter(const std::string& path) {
    report(book_->add(path), "“" + util::displayName(path) + "” added to the book");
}

void BookSection::removeChapter(const std::string& path) {
    report(book_->remove(path), "“" + util::displayName(path) + "” removed from the book");
}

void BookSection::setInSample(const std::string& path, bool inSample) {
    report(book_->setInSample(path, inSample),
           "“" + util::displayName(path) + (inSample ? "” added to the sample" : "” removed from the sample"));
}

void BookSection::createManifest() { report(book_->createManifest(), "Book.txt written with the chapters' order"); }

void BookSection::report(const BookEdits::Outcome& outcome, const std::string& done) {
    if (!outcome.change) {
        // Without a change no rebuild need follow, and a leftover request would pull the focus
        // into the list at some later, unrelated one.
        focusAfterRead_.reset();
        toast_("Not changed: " + outcome.error.value_or("nothing to do"), {});
        return;
    }
    // The toast may outlast the window: its undo holds the book weakly and does nothing once the
    // book (and the window that showed it) is gone.
    toast_(done, [weak = std::weak_ptr<BookWatch>(book_), toast = toast_, change = *outcome.change] {
        const auto book = weak.lock();
        if (!book) {
            return;
        }
        // A result here is the reason the undo failed; a successful undo shows no toast of its
        // own. The lambda uses its own copy of the toast function, so it does not need this
        // section to exist.
        if (auto failure = book->undo(change)) {
            toast("Not undone: " + *failure, {});
        }
    });
}

} // namespace scrivlet
