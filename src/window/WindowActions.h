#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <giomm/simpleaction.h>

#include "util/Connections.h"
#include "workspace/Workspace.h"

namespace scrivlet {

class MainWindow;

// The main window's own commands ("win.save-as", "win.outline", "win.export-book", …): what each
// does, and when it can, in one place. The editor pane's commands ("editor.bold", …) are its own
// group, installed on the window exactly while the pane exists. The actions go with this object.
class WindowActions final {
public:
    WindowActions(MainWindow& window, std::shared_ptr<Workspace> workspace);
    ~WindowActions();
    WindowActions(const WindowActions&) = delete;
    WindowActions& operator=(const WindowActions&) = delete;

    // Sets every window action's enabled state from the window's state: the open folder, the
    // open document and its kept copy, the editor that shows it.
    void refreshEnabled();

private:
    void add(const std::string& name, std::function<void()> activate);
    void installEditorActions();
    void nextNote();

    MainWindow& window_;
    std::shared_ptr<Workspace> workspace_;
    std::map<std::string, Glib::RefPtr<Gio::SimpleAction>> actions_;
    Connections connections_;
};

} // namespace scrivlet
