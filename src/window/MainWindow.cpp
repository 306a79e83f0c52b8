/*
 * Builds the main window and ties it to the workspace, the settings and the chrome model. Controls
 * write into those three, and the signals that come back refresh the title, the mode buttons and
 * the layout, so a change made elsewhere takes the same path as a click. The outline is filled
 * each time its popover opens and follows the caret until it hides. Losing unsaved text is always
 * asked about through one dialog, which returns at once and runs a stored continuation when the
 * answer comes.
 */
#include "window/MainWindow.h"

#include <algorithm>

#include <adwaita.h>
#include <gdkmm/frameclock.h>
#include <giomm/menu.h>
#include <giomm/simpleaction.h>
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/eventcontrollerscroll.h>
#include <gtkmm/filechoosernative.h>

#include "book/Book.h"
#include "shortcuts/Shortcuts.h"
#include "util/Paths.h"
#include "widgets/Toasts.h"
#include "widgets/UiFile.h"
#include "window/WindowText.h"

namespace scrivlet {

// The workspace parameter is empty once moved from, so the later initialisers pass on the member
// instead. Sidebar and detail area get the same BookWatch.
MainWindow::MainWindow(std::shared_ptr<Workspace> workspace, Settings& settings, Scheduler& scheduler)
    : workspace_(std::move(workspace)), settings_(settings), chrome_(scheduler),
      book_(std::make_shared<BookWatch>(workspace_, true)), sidebar_(workspace_, book_),
      detail_(workspace_, book_, settings, scheduler, chrome_) {
    set_title("scrivlet");
    set_default_size(1200, 800);
    set_size_request(720, 480);

    // The header comes first: the title and mode refreshes further down write into widgets that
    // this call looks up.
    buildHeaderBar();

    columns_.set_start_child(sidebar_);
    columns_.set_end_child(detail_);
    // Width gained when the window grows goes to the detail area, while the sidebar keeps the
    // width it was given.
    columns_.set_resize_start_child(false);
    columns_.set_shrink_start_child(false);
    // The detail area always gets the width it needs: in a narrow window the sidebar gives way
    // (down to its minimum) instead of the content running past the window's edge.
    columns_.set_shrink_end_child(false);
    columns_.set_position(250);
    // Setting the position in here notifies again, but the clamped value is within range, so the
    // second run changes nothing. The lower bound counts only while the sidebar is visible,
    // because a hidden one needs no minimum width.
    columns_.property_position().signal_changed().connect([this] {
        const int position = columns_.get_position();
        if (position > sidebarMaxWidth || (position < sidebarMinWidth && sidebar_.get_visible())) {
            columns_.set_position(std::clamp(position, sidebarMinWidth, sidebarMaxWidth));
        }
    });
    toasts_ = adw_toast_overlay_new();
    adw_toast_overlay_set_child(ADW_TOAST_OVERLAY(toasts_), GTK_WIDGET(columns_.gobj()));
    gtk_window_set_child(GTK_WINDOW(gobj()), toasts_);
    addChromeControllers();

    // The title depends on the folder, on what is shown and on the state of the document, so a
    // change in any of the three rebuilds it.
    for (auto* signal :
         {&workspace_->signalRootChanged(), &workspace_->signalShownChanged(), &workspace_->signalDocumentStateChanged()}) {
        connections_ += signal->connect([this] { refreshTitle(); });
    }
    connections_ += settings_.signalChanged(Settings::Key::viewMode).connect([this] { refreshViewMode(); });
    // Only losing focus is passed on; becoming active again does nothing here.
    property_is_active().signal_changed().connect([this] {
        if (!is_active()) {
            workspace_->applicationDeactivated();
        }
    });
    // A chapter opened from outside opens with its book, where the book keeps it in a folder of
    // its own.
    workspace_->folderForExternalFile = [](const std::string& file) { return bookFolderListing(file); };
    // This hook captures the window, which is why the destructor clears it. The folder hook above
    // captures nothing and can stay.
    workspace_->askToDiscardUnsaved = [this](std::function<void()> discard) {
        confirmUnsaved("Discard Changes", std::move(discard));
    };
    bookExport_ = std::make_unique<BookExport>(
        *this, workspace_, [this](AdwToast* toast) { adw_toast_overlay_add_toast(ADW_TOAST_OVERLAY(toasts_), toast); });
    // The font is looked up when the export asks for it, so a family chosen after the window was
    // built is the one used.
    bookExport_->chosenFamily = [this] { return settings_.fontFamily(); };
    actions_ = std::make_unique<WindowActions>(*this, workspace_);
    // The signals report changes only, so the starting state has to be put in place by hand.
    refreshTitle();
    refreshViewMode();
    reportFirstFrame();
}

void MainWindow::buildHeaderBar() {
    // The builder finds classes by name, so the type has to be registered before the UI file that
    // uses it is parsed.
    g_type_ensure(ADW_TYPE_WINDOW_TITLE);
    auto ui = UiFile::load("HeaderBar.ui");
    header_ = ui->get_widget<Gtk::HeaderBar>("header");
    title_ = GTK_WIDGET(ui->get_object("title")->gobj());
    primaryMenu_ = ui->get_widget<Gtk::MenuButton>("primary-menu");
    outlineButton_ = ui->get_widget<Gtk::MenuButton>("outline");
    // A tooltip that names a key takes it from the shortcut table.
    auto addKey = [](Gtk::Widget& widget, const std::string& action) {
        widget.set_tooltip_text(Shortcuts::withKey(widget.get_tooltip_text(), action));
    };
    // The raw value of a mode forms both the button's id and the action's target, so each entry in
    // allViewModes needs a toggle button named "mode-" plus that value in HeaderBar.ui.
    for (size_t i = 0; i < allViewModes.size(); ++i) {
        const std::string mode(rawValue(allViewModes[i]));
        modeButtons_[i] = ui->get_widget<Gtk::ToggleButton>("mode-" + mode);
        addKey(*modeButtons_[i], "app.view-mode::" + mode);
        modeButtons_[i]->signal_toggled().connect([this, i] {
            // Switching modes toggles two buttons, one off and one on; only the one turned on
            // stores the mode. Nothing is stored while refreshViewMode is setting the buttons
            // itself.
            if (!syncingMode_ && modeButtons_[i]->get_active()) {
                settings_.setViewMode(allViewModes[i]);
            }
        });
    }
    addKey(*ui->get_widget<Gtk::Button>("distraction-free"), "app.distraction-free");
    addKey(*ui->get_widget<Gtk::ToggleButton>("focus-mode"), "app.focus-mode");
    addKey(*outlineButton_, "win.outline");
    outlineButton_->set_popover(outline_);
    outline_.signal_show().connect([this] { refreshOutline(); });
    outline_.signal_hide().connect([this] { outlineCaret_.disconnect(); });
    // The heading may belong to another chapter, so the jump waits until that chapter's editor is
    // there.
    outline_.signalJump().connect([this](const OutlineEntry& entry) {
        openChapter(entry.path, [line = entry.line](EditorModel& editor) { editor.jumpToLine(line); });
    });
    // The theme button names every theme's key: "Theme: Light Ctrl+Alt+1 · Paper Ctrl+Alt+2 · …".
    auto themes = Gio::Menu::create();
    std::string keys;
    for (AppTheme theme : allThemes) {
        const std::string action = "app.theme::" + std::string(rawValue(theme));
        themes->append(std::string(displayName(theme)), action);
        // A theme without a shortcut stays in the menu but is left out of the tooltip. The colon
        // goes before the first theme that has a key and the dot before each later one; with no
        // keys at all the tooltip keeps its plain text.
        if (const std::string key = Shortcuts::labelFor(action); !key.empty()) {
            keys += (keys.empty() ? ": " : " \u00b7 ") + std::string(displayName(theme)) + " " + key;
        }
    }
    auto* themeButton = ui->get_widget<Gtk::MenuButton>("theme");
    themeButton->set_menu_model(themes);
    themeButton->set_tooltip_text(themeButton->get_tooltip_text() + keys);
    // The header passes to the window while the builder is still held, so it has an owner by the
    // time the builder lets go.
    set_titlebar(*header_);
}

void MainWindow::setPrimaryMenu(const Glib::RefPtr<Gio::MenuModel>& menu) { primaryMenu_->set_menu_model(menu); }

void MainWindow::addChromeControllers() {
    // Pointer movement and scrolling anywhere in the window bring the bar back; they are watched
    // before any child sees them and passed on unchanged.
    auto motion = Gtk::EventControllerMotion::create();
    motion->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    motion->signal_motion().connect([this](double, double) { chrome_.revealBar(); });
    add_controller(motion);
    auto scroll = Gtk::EventControllerScroll::create();
    scroll->set_flags(Gtk::EventControllerScroll::Flags::BOTH_AXES);
    scroll->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    // Returning false lets the event travel on; with true, nothing below the window would scroll.
    scroll->signal_scroll().connect(
        [this](double, double) {
            chrome_.revealBar();
            return false;
        },
        false);
    add_controller(scroll);

    chrome_.signalDistractionFreeChanged().connect([this] { distractionFreeChanged(); });
    // Watching the property catches every change of full screen, including one made by the window
    // manager rather than by syncFullScreen.
    property_fullscreened().signal_changed().connect([this] { chrome_.fullScreenChanged(is_fullscreen()); });
}

// The sidebar's visibility is remembered on the way in, so one that was already hidden stays
// hidden on the way out. This relies on one signal per change: a second "on" in a row would record
// the hidden sidebar as the state to restore.
void MainWindow::distractionFreeChanged() {
    const bool on = chrome_.distractionFree();
    if (on) {
        sidebarBeforeDistractionFree_ = sidebar_.get_visible();
        sidebar_.set_visible(false);
    } else {
        sidebar_.set_visible(sidebarBeforeDistractionFree_);
    }
    header_->set_visible(!on);
    // Full screen follows the flag one main-loop pass later, once the layout changed; it is set
    // from the flag, never toggled, so the two cannot drift apart.
    Glib::signal_idle().connect_once(sigc::mem_fun(*this, &MainWindow::syncFullScreen));
}

// The flag is read when this runs, not when it was queued. If it goes on and off again before the
// idle pass, both queued calls see "off" and ask for the same thing.
void MainWindow::syncFullScreen() {
    // Asked unconditionally: the window's own state may lag behind a request still on its way.
    if (chrome_.distractionFree()) {
        fullscreen();
    } else {
        unfullscreen();
    }
}

// Popping up the button shows the popover, whose show signal fills the outline, so nothing has to
// be refreshed here.
void MainWindow::popupOutline() {
    if (workspace_->document()) {
        outlineButton_->popup();
    }
}

// Makes sure the chapter at `path` is open, then focuses its editor and hands it to `then`, which
// must not be empty. A chapter that is already open is not selected again.
void MainWindow::openChapter(const std::string& path, const std::function<void(EditorModel&)>& then) {
    const auto& document = workspace_->document();
    if (!document || document->path() != path) {
        workspace_->select(path);
    }
    // Opening reads the file and builds its editor at once; a file that failed to open has none.
    EditorPane* editor = detail_.editor();
    // The path is compared again because selecting may have left another document open. In that
    // case `then` is dropped, since its line number would mean nothing in that text.
    if (editor && workspace_->document() && workspace_->document()->path() == path) {
        editor->textView().grab_focus();
        then(editor->coordinator());
    }
}

void MainWindow::refreshOutline() {
    // The old handler holds the editor of the previous showing, and leaving it connected would
    // also mark the caret twice.
    outlineCaret_.disconnect();
    EditorPane* editor = detail_.editor();
    const auto& document = workspace_->document();
    if (!editor || !document) {
        outline_.showOutline({}, "");
        return;
    }
    // The headings come from the document's own text, with no reading of the file here.
    const OpenChapter open{document->path(), document->text()};
    const int64_t caret = editor->coordinator().caretLine();
    std::optional<Book> book = settings_.flag(Settings::Key::previewBook) ? detail_.book() : std::nullopt;
    // The chapter's own outline is the fallback, used when the book setting is off, no book has
    // been read, or the book's outline has no entry for this file.
    Outline outline = chapterOutline(open, caret);
    if (book) {
        Outline whole = bookOutline(*book, open, caret);
        // A file that is not one of the book's chapters shows its own headings.
        if (std::any_of(whole.entries.begin(), whole.entries.end(),
                        [&](const OutlineEntry& entry) { return entry.path == open.path; })) {
            outline = std::move(whole);
        }
    }
    outline_.showOutline(outline, open.path);
    // The mark follows the caret while the outline is shown.
    outlineCaret_ = editor->coordinator().signalCaretMoved().connect([this, editor] {
        const int64_t line = editor->coordinator().caretLine();
        std::optional<size_t> current;
        const auto& entries = outline_.entries();
        for (size_t i = 0; i < entries.size(); ++i) {
            if (workspace_->document() && entries[i].path == workspace_->document()->path() && entries[i].line <= line) {
                current = i;
            }
        }
        outline_.markCurrent(current);
    });
}

// Returning true keeps the window open while the question is up. The continuation calls close(),
// which comes back here, so closeConfirmed_ has to be set before that; the second pass then closes
// without asking the workspace again.
bool MainWindow::on_close_request() {
    if (closeConfirmed_ || workspace_->applicationWillQuit()) {
        return Gtk::ApplicationWindow::on_close_request();
    }
    confirmUnsaved("Close Without Saving", [this] {
        workspace_->discardUnsavedEdits();
        closeConfirmed_ = true;
        close();
    });
    return true;
}

// Does not wait for the answer. `goOn` runs after "discard" or after a Save As that succeeded, so
// it must be right in both cases; cancelling drops it.
void MainWindow::confirmUnsaved(const std::string& goOnLabel, std::function<void()> goOn) {
    GtkWidget* dialog = adw_message_dialog_new(GTK_WINDOW(gobj()), WindowText::unsavedHeading(*workspace_).c_str(),
                                               WindowText::unsavedBody(*workspace_).c_str());
    AdwMessageDialog* message = ADW_MESSAGE_DIALOG(dialog);
    // Pairs of id and label, ended by the null pointer. The ids are what the response handler
    // compares.
    adw_message_dialog_add_responses(message, "cancel", "_Cancel", "discard", goOnLabel.c_str(), "save-as",
                                     "_Save As\u2026", nullptr);
    adw_message_dialog_set_response_appearance(message, "discard", ADW_RESPONSE_DESTRUCTIVE);
    adw_message_dialog_set_response_appearance(message, "save-as", ADW_RESPONSE_SUGGESTED);
    adw_message_dialog_set_default_response(message, "save-as");
    // Escape or closing the dialog answers "cancel", which matches neither branch below and leaves
    // everything as it was.
    adw_message_dialog_set_close_response(message, "cancel");
    // The answer reaches this window: the question goes with it.
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    // A C callback cannot capture, so the function lives on the heap and travels as the signal's
    // data. The connection owns it and deletes it through the destroy notifier when the handler
    // goes away.
    auto* held = new std::function<void(const std::string&)>([this, goOn = std::move(goOn)](const std::string& response) {
        if (response == "discard") {
            goOn();
        } else if (response == "save-as") {
            // Passed as a copy, because this dialog and its handler may be gone before the file
            // chooser is answered.
            saveAs(goOn);
        }
    });
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](AdwMessageDialog*, const char* response, gpointer data) {
            (*static_cast<std::function<void(const std::string&)>*>(data))(response);
        }),
        held, +[](gpointer data, GClosure*) { delete static_cast<std::function<void(const std::string&)>*>(data); },
        GConnectFlags(0));
    gtk_window_present(GTK_WINDOW(dialog));
}

void MainWindow::saveAs(std::function<void()> saved) {
    const auto& document = workspace_->document();
    if (!document) {
        return;
    }
    auto chooser = Gtk::FileChooserNative::create("Save As", *this, Gtk::FileChooser::Action::SAVE, "_Save", "_Cancel");
    chooser->set_modal(true);
    chooser->set_current_name(util::displayName(document->path()));
    // The first folder that exists is used: the document's own, else the home folder. If neither
    // exists, the chooser picks its own starting place.
    for (const std::string& folder : {util::parentPath(document->path()), util::homeFolder()}) {
        if (util::isFolder(folder)) {
            chooser->set_current_folder(Gio::File::create_for_path(folder));
            break;
        }
    }
    // The handler holds a reference to the chooser, which otherwise would go away when this
    // function returns, before the user could answer.
    chooser->signal_response().connect([this, chooser, saved = std::move(saved)](int response) {
        chooser->hide();
        const auto file = response == GTK_RESPONSE_ACCEPT ? chooser->get_file() : nullptr;
        // A place without a local path is treated like a cancel: nothing is written and `saved`
        // does not run.
        if (!file || file->get_path().empty()) {
            return;
        }
        // A returned value is the reason for a failure. `saved` is then skipped, so a close or
        // discard waiting on the save does not go ahead and the text stays open.
        if (auto failure = workspace_->saveDocumentAs(file->get_path())) {
            GtkWidget* dialog = adw_message_dialog_new(GTK_WINDOW(gobj()), "Not Saved",
                                                       ("The text could not be saved there: " + *failure + ".").c_str());
            adw_message_dialog_add_response(ADW_MESSAGE_DIALOG(dialog), "close", "_Close");
            gtk_window_present(GTK_WINDOW(dialog));
        } else if (saved) {
            saved();
        }
    });
    chooser->show();
}

void MainWindow::showToast(const std::string& message) {
    adw_toast_overlay_add_toast(ADW_TOAST_OVERLAY(toasts_), Toasts::create(message));
}

void MainWindow::reportFirstFrame() {
    // For start-up measurements (docs/performance.md): SCRIVLET_TRACE_STARTUP=1 prints the wall
    // clock of the first frame the window draws.
    if (!g_getenv("SCRIVLET_TRACE_STARTUP")) {
        return;
    }
    // The frame clock is there only once the window is realized, so the hook waits for mapping.
    signal_map().connect([this] {
        auto clock = get_frame_clock();
        if (!clock) {
            return;
        }
        // The clock paints again and again; the handler disconnects itself first so that only one
        // frame is reported.
        firstFrame_ = clock->signal_paint().connect([this] {
            firstFrame_.disconnect();
            g_printerr("scrivlet: first frame at %" G_GINT64_FORMAT " us (wall clock), title \"%s\"\n", g_get_real_time(),
                       get_title().c_str());
        });
    });
}

MainWindow::~MainWindow() {
    // The workspace outlives the window: it no longer asks a window that is gone.
    workspace_->askToDiscardUnsaved = nullptr;
}

void MainWindow::refreshTitle() {
    const std::string title = WindowText::title(*workspace_);
    adw_window_title_set_title(ADW_WINDOW_TITLE(title_), title.c_str());
    adw_window_title_set_subtitle(ADW_WINDOW_TITLE(title_), WindowText::subtitle(*workspace_).c_str());
    set_title(title);
}

// set_active emits "toggled" before it returns, so holding the flag around the loop is enough to
// keep the buttons from writing the mode back into the settings it was just read from.
void MainWindow::refreshViewMode() {
    syncingMode_ = true;
    const ViewMode mode = settings_.viewMode();
    for (size_t i = 0; i < allViewModes.size(); ++i) {
        modeButtons_[i]->set_active(allViewModes[i] == mode);
    }
    syncingMode_ = false;
}

} // namespace scrivlet
