#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>

#include "book/BookWatch.h"

namespace scrivlet {

// The Book section at the top of the sidebar: the open folder's chapters in book order, each by
// its title with its word count, part headings and front, main and back matter as group labels,
// missing entries with a warning and why, the sample's chapters marked. A click or Return opens a
// chapter; Alt+Up and Alt+Down, or dragging a row, reorder the book. Every change to the book
// can be undone from its toast. Hidden when the folder has no book.
class BookSection final : public Gtk::Box {
public:
    // `toast` shows a message, with an Undo button when given what it undoes.
    using Toast = std::function<void(const std::string& message, std::function<void()> undo)>;
    BookSection(std::shared_ptr<Workspace> workspace, std::shared_ptr<BookWatch> book, Toast toast);

    // The file tree's commands on a file.
    void addChapter(const std::string& path);
    void removeChapter(const std::string& path);
    void setInSample(const std::string& path, bool inSample);
    void createManifest();

private:
    // Shows the book read last: its rows made again when they show something else than before,
    // else only its word counts brought up to date.
    void rebuild();
    bool showsRowsOf(const BookOutline& book) const;
    void showCounts();
    // The row's content; its word count label (none for a chapter that cannot be read) goes to
    // `wordLabels_`.
    Gtk::Widget* rowContent(size_t index);
    void setHeader(Gtk::ListBoxRow* row, Gtk::ListBoxRow* before);
    void showSelection();
    void moveFocused(int step);
    void move(size_t from, size_t to);
    // Shows what a command did, with its undo, or why it did not.
    void report(const BookEdits::Outcome& outcome, const std::string& done);
    void setUpDragging(Gtk::ListBoxRow& row, size_t index);

    std::shared_ptr<Workspace> workspace_;
    std::shared_ptr<BookWatch> book_;
    Toast toast_;
    Gtk::Box header_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Label title_;
    Gtk::Label total_;
    Gtk::Button create_;
    Gtk::ScrolledWindow scroller_;
    Gtk::ListBox list_;
    // One per row, in order.
    std::vector<Gtk::Label*> wordLabels_;
    // What the rows show, apart from the counts.
    std::vector<BookChapter> shownChapters_;
    std::vector<std::pair<std::string, std::optional<std::string>>> shownTitles_;
    bool syncing_ = false;
    // The row to give the keyboard once the book is read again after a keyboard reorder.
    std::optional<size_t> focusAfterRead_;
};

} // namespace scrivlet
