#include "window/WindowActions.h"

#include "window/MainWindow.h"

namespace scrivlet {

WindowActions::WindowActions(MainWindow& window, std::shared_ptr<Workspace> workspace)
    : window_(window), workspace_(std::move(workspace)) {
    add("save-as", [this] { window_.saveAs(); });
    add("open-kept-copy", [this] {
        if (const auto& document = workspace_->document(); document && document->keptCopy()) {
            const std::string copy = *document->keptCopy();
            document->dismissKeptCopy();
            workspace_->openExternal({copy});
        }
    });
    add("dismiss-banner", [this] {
        if (const auto& document = workspace_->document()) {
            document->dismissKeptCopy();
        }
    });
    add("export-book", [this] { window_.bookExport().open(); });
    // Gives the keyboard to the editor, where one shows the open document.
    add("focus-editor", [this] {
        if (EditorPane* editor = window_.detail().editor(); editor && editor->widget().get_visible()) {
            editor->textView().grab_focus();
        }
    });
    add("next-note", [this] { nextNote(); });
    add("outline", [this] { window_.popupOutline(); });
    // Through the book in its order: Ctrl+Page Down and Ctrl+Page Up.
    add("next-chapter", [this] { window_.book().openNeighbour(true); });
    add("previous-chapter", [this] { window_.book().openNeighbour(false); });

    for (auto* signal :
         {&workspace_->signalRootChanged(), &workspace_->signalShownChanged(), &workspace_->signalDocumentStateChanged()}) {
        connections_ += signal->connect([this] { refreshEnabled(); });
    }
    connections_ += window_.detail().signalEditorChanged().connect([this] {
        installEditorActions();
        refreshEnabled();
    });
    installEditorActions();
    refreshEnabled();
}

WindowActions::~WindowActions() {
    connections_.clear();
    // The actions call back into this object: they go with it, unless the window was destroyed
    // (closed outside an application) and took its actions along.
    if (window_.gobj()) {
        for (const auto& [name, action] : actions_) {
            window_.remove_action(name);
        }
        window_.remove_action_group("editor");
    }
}

void WindowActions::add(const std::string& name, std::function<void()> activate) {
    auto action = Gio::SimpleAction::create(name);
    action->signal_activate().connect([activate = std::move(activate)](const Glib::VariantBase&) { activate(); });
    window_.add_action(action);
    actions_[name] = action;
}

void WindowActions::refreshEnabled() {
    const auto& document = workspace_->document();
    const bool editor = window_.detail().editor() != nullptr;
    const bool keptCopy = document && document->keptCopy();
    const std::map<std::string, bool> enabled = {
        {"save-as", document != nullptr}, {"open-kept-copy", keptCopy},
        {"dismiss-banner", keptCopy},     {"export-book", workspace_->rootFolder() || document},
        {"focus-editor", editor},         {"next-note", editor},
        {"outline", document != nullptr}, {"next-chapter", true},
        {"previous-chapter", true},
    };
    for (const auto& [name, action] : actions_) {
        action->set_enabled(enabled.at(name));
    }
}

void WindowActions::installEditorActions() {
    // The editor's own commands ("editor.bold", "editor.find", …) are there while an editor is.
    if (EditorPane* editor = window_.detail().editor()) {
        window_.insert_action_group("editor", editor->actions());
    } else {
        window_.remove_action_group("editor");
    }
}

void WindowActions::nextNote() {
    EditorPane* editor = window_.detail().editor();
    if (!editor) {
        return;
    }
    editor->textView().grab_focus();
    // Past this chapter's last note, on into the next chapter of the book that holds one.
    if (editor->coordinator().jumpToNextPlaceholder(false)) {
        return;
    }
    if (const auto next = window_.detail().quietBarModel().nextChapterWithNote()) {
        window_.openChapter(*next, [](EditorModel& coordinator) { coordinator.jumpToFirstPlaceholder(); });
        return;
    }
    editor->coordinator().jumpToNextPlaceholder();
}

} // namespace scrivlet
