#include "window/MainWindow.h"

#include <algorithm>

#include <adwaita.h>
#include <giomm/menu.h>
#include <gtkmm/box.h>
#include <gdkmm/frameclock.h>
#include <giomm/simpleaction.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/eventcontrollerscroll.h>
#include <glibmm/main.h>

#include "widgets/Toasts.h"
#include "window/WindowText.h"
#include "util/Paths.h"

namespace scrivlet {

MainWindow::MainWindow(std::shared_ptr<Workspace> workspace, Settings& settings, Scheduler& scheduler)
    : workspace_(std::move(workspace)), settings_(settings), chrome_(scheduler),
      book_(std::make_shared<BookWatch>(workspace_, true)), sidebar_(workspace_, book_),
      detail_(workspace_, book_, settings, scheduler, chrome_) {
    set_title("scrivlet");
    set_default_size(1200, 800);
    set_size_request(720, 480);

    title_ = adw_window_title_new("scrivlet", "");
    header_.set_title_widget(*Glib::wrap(title_));

    auto* modes = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    modes->add_css_class("linked");
    const char* tips[] = {"Write (Ctrl+1)", "Split (Ctrl+2)", "Preview (Ctrl+3)"};
    for (size_t i = 0; i < allViewModes.size(); ++i) {
        auto& button = modeButtons_[i];
        button.set_icon_name(std::string(iconName(allViewModes[i])));
        button.set_tooltip_text(tips[i]);
        const std::string label(displayName(allViewModes[i]));
        gtk_accessible_update_property(GTK_ACCESSIBLE(button.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, label.c_str(), -1);
        if (i > 0) {
            button.set_group(modeButtons_[0]);
        }
        button.signal_toggled().connect([this, i] {
            if (!syncingMode_ && modeButtons_[i].get_active()) {
                settings_.setViewMode(allViewModes[i]);
            }
        });
        modes->append(button);
    }
    header_.pack_start(*modes);

    auto themes = Gio::Menu::create();
    for (AppTheme theme : allThemes) {
        themes->append(std::string(displayName(theme)), "app.theme::" + std::string(rawValue(theme)));
    }
    primaryMenu_.set_icon_name("open-menu-symbolic");
    primaryMenu_.set_tooltip_text("Main Menu");
    primaryMenu_.set_primary(true);
    header_.pack_end(primaryMenu_);
    auto* distractionFree = Gtk::make_managed<Gtk::Button>();
    distractionFree->set_icon_name("view-fullscreen-symbolic");
    distractionFree->set_tooltip_text("Distraction-free: hide everything, go fullscreen (Ctrl+Shift+D)");
    distractionFree->set_action_name("app.distraction-free");
    header_.pack_end(*distractionFree);
    auto* focus = Gtk::make_managed<Gtk::ToggleButton>();
    focus->set_icon_name("find-location-symbolic");
    focus->set_tooltip_text("Focus mode: dim all but the current paragraph (Ctrl+Shift+F)");
    focus->set_action_name("app.focus-mode");
    header_.pack_end(*focus);
    outlineButton_.set_icon_name("view-list-symbolic");
    outlineButton_.set_tooltip_text("Outline: the headings, a click jumps to one (Ctrl+Shift+O)");
    outlineButton_.set_popover(outline_);
    outline_.signal_show().connect([this] { refreshOutline(); });
    outline_.signal_hide().connect([this] { outlineCaret_.disconnect(); });
    outline_.onJump = [this](const OutlineEntry& entry) {
        openChapter(entry.path, [line = entry.line](EditorModel& editor) { editor.jumpToLine(line); });
    };
    header_.pack_start(outlineButton_);
    auto* themeButton = Gtk::make_managed<Gtk::MenuButton>();
    themeButton->set_icon_name("weather-clear-night-symbolic");
    themeButton->set_tooltip_text("Theme: Light Ctrl+Alt+1 · Paper Ctrl+Alt+2 · Sepia Ctrl+Alt+3 · Dark Ctrl+Alt+4");
    themeButton->set_menu_model(themes);
    header_.pack_end(*themeButton);
    for (auto* button : std::initializer_list<Gtk::Widget*>{distractionFree, focus, themeButton, &primaryMenu_,
                                                            &outlineButton_}) {
        const std::string label = button->get_tooltip_text().substr(0, button->get_tooltip_text().find(':'));
        gtk_accessible_update_property(GTK_ACCESSIBLE(button->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, label.c_str(),
                                       -1);
    }
    set_titlebar(header_);

    columns_.set_start_child(sidebar_);
    columns_.set_end_child(detail_);
    columns_.set_resize_start_child(false);
    columns_.set_shrink_start_child(false);
    // The detail area always gets the width it needs: in a narrow window the sidebar gives way
    // (down to its minimum) instead of the content running past the window's edge.
    columns_.set_shrink_end_child(false);
    columns_.set_position(250);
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

    for (auto* signal : {&workspace_->signalRootChanged(), &workspace_->signalShownChanged(),
                         &workspace_->signalDocumentStateChanged()}) {
        workspaceConnections_ += signal->connect([this] { refreshTitle(); });
    }
    settings_.signalChanged(Settings::Key::viewMode).connect([this] { refreshViewMode(); });
    property_is_active().signal_changed().connect([this] {
        if (!is_active()) {
            workspace_->applicationDeactivated();
        }
    });
    workspace_->askToDiscardUnsaved = [this](std::function<void()> discard) {
        confirmUnsaved("Discard Changes", std::move(discard));
    };
    addActions();
    bookExport_ = std::make_unique<BookExport>(
        *this, workspace_, [this](AdwToast* toast) { adw_toast_overlay_add_toast(ADW_TOAST_OVERLAY(toasts_), toast); });
    bookExport_->chosenFamily = [this] { return settings_.fontFamily(); };
    refreshTitle();
    refreshViewMode();
    reportFirstFrame();
}

void MainWindow::setPrimaryMenu(const Glib::RefPtr<Gio::MenuModel>& menu) { primaryMenu_.set_menu_model(menu); }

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
    scroll->signal_scroll().connect([this](double, double) {
        chrome_.revealBar();
        return false;
    }, false);
    add_controller(scroll);

    chrome_.signalDistractionFreeChanged().connect([this] { distractionFreeChanged(); });
    property_fullscreened().signal_changed().connect([this] { chrome_.fullScreenChanged(is_fullscreen()); });
}

void MainWindow::distractionFreeChanged() {
    const bool on = chrome_.distractionFree();
    if (on) {
        sidebarBeforeDistractionFree_ = sidebar_.get_visible();
        sidebar_.set_visible(false);
    } else {
        sidebar_.set_visible(sidebarBeforeDistractionFree_);
    }
    header_.set_visible(!on);
    // Full screen follows the flag one main-loop pass later, once the layout changed; it is set
    // from the flag, never toggled, so the two cannot drift apart.
    Glib::signal_idle().connect_once(sigc::mem_fun(*this, &MainWindow::syncFullScreen));
}

void MainWindow::syncFullScreen() {
    // Asked unconditionally: the window's own state may lag behind a request still on its way.
    if (chrome_.distractionFree()) {
        fullscreen();
    } else {
        unfullscreen();
    }
}

void MainWindow::addActions() {
    add_action("save-as", [this] { saveAs(); });
    add_action("open-kept-copy", [this] {
        if (const auto& document = workspace_->document(); document && document->keptCopy()) {
            const std::string copy = *document->keptCopy();
            document->dismissKeptCopy();
            workspace_->openExternal({copy});
        }
    });
    // The editor's own commands ("editor.bold", "editor.find", …) are there while an editor is.
    auto installEditorActions = [this] {
        if (EditorPane* editor = detail_.editor()) {
            insert_action_group("editor", editor->actions());
        } else {
            remove_action_group("editor");
        }
    };
    detail_.signalEditorChanged().connect(installEditorActions);
    installEditorActions();
    // Gives the keyboard to the editor, where one shows the open document.
    add_action("focus-editor", [this] {
        if (EditorPane* editor = detail_.editor(); editor && editor->widget().get_visible()) {
            editor->textView().grab_focus();
        }
    });
    add_action("next-note", [this] {
        EditorPane* editor = detail_.editor();
        if (!editor) {
            return;
        }
        editor->textView().grab_focus();
        // Past this chapter's last note, on into the next chapter of the book that holds one.
        if (editor->coordinator().jumpToNextPlaceholder(false)) {
            return;
        }
        if (const auto next = detail_.quietBarModel().nextChapterWithNote()) {
            openChapter(*next, [](EditorModel& coordinator) { coordinator.jumpToFirstPlaceholder(); });
            return;
        }
        editor->coordinator().jumpToNextPlaceholder();
    });
    add_action("outline", [this] {
        if (workspace_->document()) {
            outlineButton_.popup();
        }
    });
    // Through the book in its order: Ctrl+Page Down and Ctrl+Page Up.
    add_action("next-chapter", [this] { book_->openNeighbour(true); });
    add_action("previous-chapter", [this] { book_->openNeighbour(false); });
    add_action("dismiss-banner", [this] {
        if (const auto& document = workspace_->document()) {
            document->dismissKeptCopy();
        }
    });
}

void MainWindow::openChapter(const std::string& path, const std::function<void(EditorModel&)>& then) {
    const auto& document = workspace_->document();
    if (!document || document->path() != path) {
        workspace_->select(path);
    }
    // Opening reads the file and builds its editor at once; a file that failed to open has none.
    EditorPane* editor = detail_.editor();
    if (editor && workspace_->document() && workspace_->document()->path() == path) {
        editor->textView().grab_focus();
        then(editor->coordinator());
    }
}

void MainWindow::refreshOutline() {
    outlineCaret_.disconnect();
    EditorPane* editor = detail_.editor();
    const auto& document = workspace_->document();
    if (!editor || !document) {
        outline_.showOutline({}, "");
        return;
    }
    const OpenChapter open{document->path(), document->text()};
    const int64_t caret = editor->coordinator().caretLine();
    std::optional<Book> book = settings_.flag(Settings::Key::previewBook) ? detail_.book() : std::nullopt;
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
            if (workspace_->document() && entries[i].path == workspace_->document()->path() &&
                entries[i].line <= line) {
                current = i;
            }
        }
        outline_.markCurrent(current);
    });
}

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

void MainWindow::confirmUnsaved(const std::string& goOnLabel, std::function<void()> goOn) {
    GtkWidget* dialog = adw_message_dialog_new(GTK_WINDOW(gobj()), WindowText::unsavedHeading(*workspace_).c_str(),
                                               WindowText::unsavedBody(*workspace_).c_str());
    AdwMessageDialog* message = ADW_MESSAGE_DIALOG(dialog);
    adw_message_dialog_add_responses(message, "cancel", "_Cancel", "discard", goOnLabel.c_str(), "save-as",
                                     "_Save As\u2026", nullptr);
    adw_message_dialog_set_response_appearance(message, "discard", ADW_RESPONSE_DESTRUCTIVE);
    adw_message_dialog_set_response_appearance(message, "save-as", ADW_RESPONSE_SUGGESTED);
    adw_message_dialog_set_default_response(message, "save-as");
    adw_message_dialog_set_close_response(message, "cancel");
    auto* held = new std::function<void(const std::string&)>([this, goOn = std::move(goOn)](const std::string& response) {
        if (response == "discard") {
            goOn();
        } else if (response == "save-as") {
            saveAs(goOn);
        }
    });
    g_signal_connect_data(dialog, "response", G_CALLBACK(+[](AdwMessageDialog*, const char* response, gpointer data) {
                              (*static_cast<std::function<void(const std::string&)>*>(data))(response);
                          }),
                          held, +[](gpointer data, GClosure*) {
                              delete static_cast<std::function<void(const std::string&)>*>(data);
                          }, GConnectFlags(0));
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
    for (const std::string& folder : {util::parentPath(document->path()), util::homeFolder()}) {
        if (util::isFolder(folder)) {
            chooser->set_current_folder(Gio::File::create_for_path(folder));
            break;
        }
    }
    chooser->signal_response().connect([this, chooser, saved = std::move(saved)](int response) {
        chooser->hide();
        const auto file = response == GTK_RESPONSE_ACCEPT ? chooser->get_file() : nullptr;
        if (!file || file->get_path().empty()) {
            return;
        }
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
    signal_map().connect([this] {
        auto clock = get_frame_clock();
        if (!clock) {
            return;
        }
        firstFrame_ = clock->signal_paint().connect([this] {
            firstFrame_.disconnect();
            g_printerr("scrivlet: first frame at %" G_GINT64_FORMAT " us (wall clock), title \"%s\"\n",
                       g_get_real_time(), get_title().c_str());
        });
    });
}

MainWindow::~MainWindow() = default;

void MainWindow::refreshTitle() {
    const std::string title = WindowText::title(*workspace_);
    adw_window_title_set_title(ADW_WINDOW_TITLE(title_), title.c_str());
    adw_window_title_set_subtitle(ADW_WINDOW_TITLE(title_), WindowText::subtitle(*workspace_).c_str());
    set_title(title);
}

void MainWindow::refreshViewMode() {
    syncingMode_ = true;
    const ViewMode mode = settings_.viewMode();
    for (size_t i = 0; i < allViewModes.size(); ++i) {
        modeButtons_[i].set_active(allViewModes[i] == mode);
    }
    syncingMode_ = false;
}

} // namespace scrivlet
