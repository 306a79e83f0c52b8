#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <adwaita.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/entry.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/window.h>

#include "exporting/ExportChoices.h"
#include "exporting/ExportJob.h"
#include "workspace/Workspace.h"

namespace scrivlet {

// The export dialog: the format, where the file goes, the book's title, author and language (as
// last chosen for this book), whether the writer's notes are kept; then the export's progress
// with a way to cancel it. A written book is announced in a toast that opens it or shows it in
// the file manager; a failure is said in the dialog, which stays open.
class ExportDialog final : public Gtk::Window {
public:
    ExportDialog(Gtk::Window& parent, ExportSubject subject, ExportMemory memory, std::function<void(AdwToast*)> showToast);
    ~ExportDialog() override;

    // The file the book goes to (as chosen in the file chooser).
    void setDestination(const std::string& path);
    const std::string& destination() const { return choices_.destination; }
    // Exports with the choices shown; asks where to first when no file was chosen yet.
    void startExport();
    bool exporting() const { return job_ != nullptr; }
    // What the dialog says about the last export ("" before one).
    std::string status() const { return status_.get_text(); }

protected:
    bool on_close_request() override;

private:
    void buildForm();
    const ExportFormat& format() const;
    void chooseDestination(bool thenExport);
    void formatChanged();
    void prepareFormat();
    void showProgress(const ExportJob::Progress& progress);
    void finished(const ExportJob::Outcome& outcome);
    void setBusy(bool busy);
    void say(const std::string& text, bool problem);
    void announce(const std::string& path);

    ExportSubject subject_;
    ExportMemory memory_;
    ExportChoices choices_;
    std::function<void(AdwToast*)> showToast_;
    std::unique_ptr<ExportJob> job_;
    // Closing was asked for while the export ran: the dialog goes once it stopped.
    bool closeWhenStopped_ = false;
    sigc::connection preparing_;

    Gtk::Box content_{Gtk::Orientation::VERTICAL, 12};
    Gtk::Grid form_;
    Gtk::DropDown formatChoice_;
    Gtk::Label destinationLabel_;
    Gtk::Button chooseButton_{"C_hoose…", true};
    Gtk::Entry title_;
    Gtk::Entry author_;
    Gtk::Entry language_;
    Gtk::CheckButton keepNotes_{"Keep the writer's _notes", true};
    Gtk::ProgressBar progress_;
    Gtk::Label status_;
    Gtk::Button cancelButton_{"_Cancel", true};
    Gtk::Button exportButton_{"_Export", true};
};

// The window's "Export Book…" command ("win.export-book"): enabled while a folder or a file is
// open, it opens the export dialog for the open folder's book or else the open file.
class BookExport final {
public:
    BookExport(Gtk::ApplicationWindow& window, std::shared_ptr<Workspace> workspace,
               std::function<void(AdwToast*)> showToast);
    ~BookExport();
    BookExport(const BookExport&) = delete;
    BookExport& operator=(const BookExport&) = delete;

    // The dialog last opened; none before the first.
    ExportDialog* dialog() const { return dialog_.get(); }
    // Where the choices per book are kept (ExportMemory::defaultFile() unless told otherwise).
    void useMemoryFile(std::string file);
    // The family the writer chose for the text, which the exports are set in.
    std::function<FontFamily()> chosenFamily;
    // Export Book…: brings the dialog up for the open folder's book (the window's "export-book").
    void open();

private:
    Gtk::ApplicationWindow& window_;
    std::shared_ptr<Workspace> workspace_;
    std::function<void(AdwToast*)> showToast_;
    std::string memoryFile_ = ExportMemory::defaultFile();
    std::unique_ptr<ExportDialog> dialog_;
};

} // namespace scrivlet
