#pragma once

#include <memory>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/paned.h>
#include <gtkmm/picture.h>
#include <gtkmm/revealer.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include "book/BookWatch.h"
#include "editor/EditorPane.h"
#include "preview/PreviewPane.h"
#include "quietbar/QuietBar.h"
#include "settings/Settings.h"
#include "util/Connections.h"
#include "window/RecoveryBar.h"
#include "workspace/Workspace.h"

namespace scrivlet {

// The right-hand side of the window: the editor, the preview or both for the open document,
// the image view, or the empty state.
class DetailArea final : public Gtk::Box {
public:
    // `book` is the window's reading of the open folder's book, which the preview and the counts
    // share with the sidebar.
    DetailArea(std::shared_ptr<Workspace> workspace, std::shared_ptr<BookWatch> book, Settings& settings,
               Scheduler& scheduler, ChromeModel& chrome);
    ~DetailArea() override;

    // Freed memory goes back to the system once the app has been all but idle for this long.
    static constexpr double restDelay = 5.0;

    EditorPane* editor() { return editor_.get(); }
    // Another editor pane, or none, shows the document.
    sigc::signal<void()>& signalEditorChanged() { return editorChanged_; }
    PreviewPane* preview() { return preview_.get(); }
    QuietBar& quietBar() { return bar_; }
    QuietBarModel& quietBarModel() { return barModel_; }
    // The book of the open folder as last read; none without a folder or a book, or before it
    // is read.
    std::optional<Book> book() const;

private:
    void refresh();
    void refreshBanner();
    // A newly read book reaches the preview and the counts of the document shown.
    void bookChanged();
    void showDocument();
    void showImage(const std::string& path);
    void showEmpty();
    PreviewInputs previewInputs(bool plain) const;
    // The preview pane's widget, or the note saying why there is none; null when neither is made.
    Gtk::Widget* previewWidget();
    void dropPreview();
    void refreshBar();
    // Nothing is shown for a document any more.
    void forgetDocument();
    void setEditor(std::unique_ptr<EditorPane> editor);
    // Something changed: hand freed memory back once things rest.
    void restSoon();
    // Hands it back if the process has been all but idle since `secondsBefore` of processor time.
    void releaseAtRest(double secondsBefore);

    std::shared_ptr<Workspace> workspace_;
    // To the workspace, the book and the settings, which outlive the area.
    Connections connections_;
    std::shared_ptr<BookWatch> bookWatch_;
    // The book the shown document's panes were last given.
    std::optional<Book> shownBook_;
    Settings& settings_;
    Scheduler& scheduler_;
    ChromeModel& chrome_;
    Scheduler::TaskId restWork_ = Scheduler::noTask;
    Gtk::Stack stack_;
    // The status bar under the content, while a document is open and the setting allows.
    QuietBarModel barModel_;
    QuietBar bar_;
    // Lets a window narrower than the bar cut it off instead of growing.
    Gtk::ScrolledWindow barClip_;
    // What became of the writer's words when saving did not go as usual.
    Gtk::Revealer banner_;
    Gtk::Box bannerBox_{Gtk::Orientation::HORIZONTAL, 12};
    Gtk::Label bannerText_;
    Gtk::Button bannerAction_;
    Gtk::Button bannerClose_;
    RecoveryBar recoveryBar_;
    // Empty state, from EmptyState.ui.
    Gtk::Box* empty_ = nullptr;
    Gtk::Label* emptyText_ = nullptr;
    Gtk::Image* emptyIcon_ = nullptr;
    Gtk::Button* openFolder_ = nullptr;
    // Image view.
    Gtk::Box imageBox_{Gtk::Orientation::VERTICAL, 10};
    Gtk::Picture picture_;
    Gtk::Label imageInfo_;
    std::optional<std::string> shownImage_;
    // Document: editor and preview side by side; either may be hidden.
    Gtk::Paned split_{Gtk::Orientation::HORIZONTAL};
    std::unique_ptr<EditorPane> editor_;
    sigc::signal<void()> editorChanged_;
    std::unique_ptr<PreviewPane> preview_;
    // The preview with the switch between the chapter and the whole book over it.
    Gtk::Overlay previewFrame_;
    Gtk::Box scopeSwitch_{Gtk::Orientation::HORIZONTAL};
    // The book's chapters as the preview rendered them, kept from one open chapter to the next.
    std::shared_ptr<ChapterCache> chapterCache_ = std::make_shared<ChapterCache>();
    std::unique_ptr<Gtk::Label> previewMissing_;
    // Editor and preview scroll together in the split view, through this.
    std::shared_ptr<ScrollBridge> scrollBridge_ = std::make_shared<ScrollBridge>();
    // The document the panes were built for (compared, never used; the editor pane keeps it
    // alive, so no other document can take its address meanwhile).
    const MarkdownDocument* shownDocument_ = nullptr;
    bool focusEditorOnMap_ = false;
};

} // namespace scrivlet
