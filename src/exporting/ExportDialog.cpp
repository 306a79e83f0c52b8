/*
 * Shows the export dialog, runs one export at a time and reports how it ended. BookExport saves
 * the open file, finds the subject and opens an ExportDialog, which fills its form from the
 * remembered choices. startExport reads the form back into choices_, stores them and creates the
 * ExportJob; job_ being set is what marks an export as running. The job reports through
 * showProgress and finally finished, which clears job_ and frees the form again. Closing during an
 * export only asks the job to stop, and finished then closes the window.
 */
#include "exporting/ExportDialog.h"

#include <glibmm/main.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/headerbar.h>
#include <gtkmm/stringlist.h>

#include "exporting/PdfFormat.h"
#include "exporting/PdfPrint.h"
#include "sidebar/Sidebar.h"
#include "util/Log.h"
#include "util/Paths.h"
#include "widgets/Toasts.h"

namespace scrivlet {
namespace {

// Cuts spaces and tabs at both ends: in " Sea " the text runs from 1 to 3, so 3 characters are
// kept. Text of nothing else becomes empty, which startExport relies on to notice a missing title.
std::string trimmed(const Glib::ustring& text) {
    const std::string raw = text.raw();
    const size_t start = raw.find_first_not_of(" \t");
    return start == std::string::npos ? std::string() : raw.substr(start, raw.find_last_not_of(" \t") - start + 1);
}

// `path` with its extension (if any) replaced by `extension`.
std::string withExtension(const std::string& path, const std::string& extension) {
    const std::string name(util::lastComponent(path));
    // With "pdf", "novel.epub" becomes "novel.pdf". A dot at the very start marks a hidden file,
    // not an extension: ".novel" becomes ".novel.pdf".
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    return util::appendPath(util::parentPath(path), stem + "." + extension);
}

void launchDefault(const std::string& path) {
    // A path that has no URI form, such as a relative one, opens nothing.
    if (gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr)) {
        g_app_info_launch_default_for_uri_async(uri, nullptr, nullptr, nullptr, nullptr);
        g_free(uri);
    }
}

} // namespace

// choices_ is read through memory_ for subject_, so both must be declared before it in the class:
// members are initialized in the order of declaration, not of this list.
ExportDialog::ExportDialog(Gtk::Window& parent, ExportSubject subject, ExportMemory memory,
                           std::function<void(AdwToast*)> showToast)
    : subject_(std::move(subject)), memory_(std::move(memory)), choices_(memory_.recall(subject_)),
      showToast_(std::move(showToast)) {
    set_title("Export Book");
    set_transient_for(parent);
    set_modal(true);
    // Closing hides the window and leaves the object alive. BookExport holds it until the next
    // dialog replaces it, so finished can close the window from within its own call.
    set_hide_on_close(true);
    set_resizable(false);
    auto* header = Gtk::make_managed<Gtk::HeaderBar>();
    set_titlebar(*header);

    buildForm();
    content_.set_margin(18);
    content_.set_size_request(440, -1);
    content_.append(form_);
    progress_.set_show_text(true);
    progress_.set_visible(false);
    content_.append(progress_);
    status_.set_wrap(true);
    status_.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    status_.set_max_width_chars(Toasts::maxLineChars);
    status_.set_xalign(0);
    status_.set_selectable(true);
    status_.set_visible(false);
    content_.append(status_);

    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    buttons->set_halign(Gtk::Align::END);
    buttons->set_margin_top(6);
    exportButton_.add_css_class("suggested-action");
    buttons->append(cancelButton_);
    buttons->append(exportButton_);
    content_.append(*buttons);
    set_child(content_);
    set_default_widget(exportButton_);
    // Needs the format list that buildForm has filled. A remembered PDF format starts the
    // preparation without any change by the writer.
    prepareFormat();

    // One button for two tasks: it stops a running export and leaves the dialog open, or closes
    // the dialog when nothing runs.
    cancelButton_.signal_clicked().connect([this] {
        if (job_) {
            job_->cancel();
        } else {
            close();
        }
    });
    exportButton_.signal_clicked().connect([this] { startExport(); });
    auto keys = Gtk::EventControllerKey::create();
    // Escape goes through close and so through on_close_request: unlike the button, it also closes
    // the dialog once a running export has stopped.
    keys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType) {
            if (key != GDK_KEY_Escape) {
                return false;
            }
            close();
            return true;
        },
        false);
    add_controller(keys);
    set_focus(title_);
}

// A dialog that goes before the delay is over no longer starts the web engine.
ExportDialog::~ExportDialog() { preparing_.disconnect(); }

void ExportDialog::buildForm() {
    form_.set_row_spacing(8);
    form_.set_column_spacing(12);
    int row = 0;
    // Adds a labelled row and counts it. The label is returned so that a row whose field is a
    // container can point its mnemonic at the widget inside.
    auto addRow = [&](const char* label, Gtk::Widget& field) -> Gtk::Label& {
        auto* name = Gtk::make_managed<Gtk::Label>(label, true);
        name->set_xalign(1);
        name->set_mnemonic_widget(field);
        field.set_hexpand(true);
        form_.attach(*name, 0, row);
        form_.attach(field, 1, row);
        ++row;
        return *name;
    };

    std::vector<Glib::ustring> names;
    // Stays 0, the first format, if the remembered one is not on offer.
    guint selected = 0;
    for (const ExportFormat& format : exportFormats()) {
        if (format.id == choices_.format) {
            selected = static_cast<guint>(names.size());
        }
        names.push_back(format.name);
    }
    formatChoice_.set_model(Gtk::StringList::create(names));
    // Set before the handler is connected, so that filling in the form does not count as a change
    // of format.
    formatChoice_.set_selected(selected);
    formatChoice_.property_selected().signal_changed().connect([this] { formatChanged(); });
    addRow("_Format", formatChoice_);

    auto* destination = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    destinationLabel_.set_xalign(0);
    destinationLabel_.set_hexpand(true);
    destinationLabel_.set_ellipsize(Pango::EllipsizeMode::START);
    destinationLabel_.set_max_width_chars(36);
    destination->append(destinationLabel_);
    destination->append(chooseButton_);
    chooseButton_.signal_clicked().connect([this] { chooseDestination(false); });
    // The mnemonic goes to the button, as the box around it cannot take the focus.
    addRow("Save _to", *destination).set_mnemonic_widget(chooseButton_);
    // Passes the field to the method that assigns it. A string assigned to itself stays as it is,
    // and the label gets its first text this way.
    setDestination(choices_.destination);

    for (auto [entry, text] : {std::pair{&title_, &choices_.metadata.title}, std::pair{&author_, &choices_.metadata.author},
                               std::pair{&language_, &choices_.metadata.language}}) {
        entry->set_text(util::displayText(*text));
        entry->set_activates_default(true);
    }
    language_.set_tooltip_text("A language tag such as en, en-GB or de-CH");
    addRow("T_itle", title_);
    addRow("_Author", author_);
    addRow("_Language", language_);
    keepNotes_.set_active(choices_.keepWritersNotes);
    keepNotes_.set_tooltip_text("Writer's notes ([TODO: …]) stay in the book, marked as notes");
    // The five rows above took 0 to 4, so the check box lands in row 5. It brings its own label
    // and leaves the first column empty.
    form_.attach(keepNotes_, 1, row);
}

// With nothing selected GTK reports a position far beyond the list, which falls back to the first
// format.
const ExportFormat& ExportDialog::format() const {
    const guint selected = formatChoice_.get_selected();
    const auto& formats = exportFormats();
    return selected < formats.size() ? formats[selected] : formats.front();
}

// The one place that changes the destination after the choices are recalled, so that label and
// tooltip agree with it. The path itself is kept unaltered; only what is shown goes through
// displayText.
void ExportDialog::setDestination(const std::string& path) {
    choices_.destination = path;
    destinationLabel_.set_text(path.empty() ? "Not chosen yet" : util::displayText(path));
    destinationLabel_.set_tooltip_text(util::displayText(path));
}

// A chosen destination keeps its folder and name and takes the new format's extension. One not
// chosen yet stays empty, and the file chooser suggests a name later.
void ExportDialog::formatChanged() {
    prepareFormat();
    if (!choices_.destination.empty()) {
        setDestination(withExtension(choices_.destination, format().extension));
    }
}

// The PDF is printed by the web engine, which is started while the dialog is filled in (once the
// dialog is drawn) rather than when the export runs.
void ExportDialog::prepareFormat() {
    // A delay still running is not started twice when the writer switches back and forth.
    if (format().id != "pdf" || preparing_.connected()) {
        return;
    }
    constexpr unsigned afterDrawn = 300;
    // Returning false makes the timeout run once; the connection then counts as ended. The
    // function captures nothing of the dialog.
    preparing_ = Glib::signal_timeout().connect(
        [] {
            PdfPrint::prepare();
            return false;
        },
        afterDrawn);
}

// Returns at once, and the answer arrives in the response handler. With thenExport the handler
// takes up the export that was waiting for a destination.
void ExportDialog::chooseDestination(bool thenExport) {
    auto chooser =
        Gtk::FileChooserNative::create("Export the Book To", *this, Gtk::FileChooser::Action::SAVE, "_Export", "_Cancel");
    chooser->set_modal(true);
    // The folder last exported to, else the book's project folder (above its "manuscript"), so
    // the book does not land among its own chapters.
    const std::string chosenFolder = choices_.destination.empty() ? "" : util::parentPath(choices_.destination);
    const std::string& bookFolder = subject_.book.folder;
    // A book in "/w/novel/manuscript" suggests "/w/novel"; any other book folder is suggested
    // itself.
    const std::string projectFolder =
        util::lastComponent(bookFolder) == "manuscript" ? util::parentPath(bookFolder) : bookFolder;
    // The first folder that exists is used, so one that has been deleted or unmounted since the
    // last export is passed over.
    for (const std::string& folder : {chosenFolder, projectFolder, util::homeFolder()}) {
        if (!folder.empty() && util::isFolder(folder)) {
            chooser->set_current_folder(Gio::File::create_for_path(folder));
            break;
        }
    }
    chooser->set_current_name(suggestedFileName(trimmed(title_.get_text()), format()));
    // The handler captures the chooser and so keeps it alive after this function returns: a native
    // chooser is not a widget that some parent holds.
    chooser->signal_response().connect([this, chooser, thenExport](int response) {
        chooser->hide();
        const auto file = response == GTK_RESPONSE_ACCEPT ? chooser->get_file() : nullptr;
        // Cancelling changes nothing, and neither does a place without a local path, which the
        // export could not write to as a file.
        if (!file || file->get_path().empty()) {
            return;
        }
        setDestination(file->get_path());
        if (thenExport) {
            startExport();
        }
    });
    chooser->show();
}

void ExportDialog::startExport() {
    // Enter in a text field activates the export button as well; a second job must not replace the
    // running one.
    if (job_) {
        return;
    }
    // Asked for before the form is checked. The chooser's handler calls this method again with the
    // destination set, so it gets past this point then.
    if (choices_.destination.empty()) {
        chooseDestination(true);
        return;
    }
    choices_.format = format().id;
    choices_.metadata.title = trimmed(title_.get_text());
    choices_.metadata.author = trimmed(author_.get_text());
    choices_.metadata.language = trimmed(language_.get_text());
    choices_.keepWritersNotes = keepNotes_.get_active();
    if (choices_.metadata.title.empty()) {
        say("The book needs a title.", true);
        title_.grab_focus();
        return;
    }
    // An empty language is replaced by the book's default and shown in the field, while an empty
    // title is left for the writer to fill in.
    if (choices_.metadata.language.empty()) {
        choices_.metadata.language = EpubWriter::defaultMetadata(subject_.book).language;
        language_.set_text(choices_.metadata.language);
    }
    // Stored before the job starts, so the choices are kept even if the export fails or is
    // cancelled. Failing to store them does not stop the export.
    if (auto failure = memory_.remember(subject_, choices_)) {
        util::logWarning("The export choices could not be kept: " + *failure);
    }
    // Clears the way for the new run: the form is locked, and a message or error from the last one
    // disappears.
    setBusy(true);
    say("", false);
    progress_.set_fraction(0);
    progress_.set_text("Reading the chapters…");
    // The callbacks use this dialog, so it has to stay alive while the job runs. BookExport does
    // not replace a dialog that is exporting.
    job_ = std::make_unique<ExportJob>(
        format(), subject_.book, choices_.metadata, choices_.destination, choices_.keepWritersNotes,
        [this](const ExportJob::Progress& progress) { showProgress(progress); },
        [this](const ExportJob::Outcome& outcome) { finished(outcome); }, subject_.family);
}

void ExportDialog::showProgress(const ExportJob::Progress& progress) {
    // Converted before dividing, as whole numbers would give 0 until the end: chapter 3 of 12 is
    // 0.25.
    progress_.set_fraction(static_cast<double>(progress.chapter) / static_cast<double>(progress.chapters));
    progress_.set_text("Chapter " + std::to_string(progress.chapter) + " of " + std::to_string(progress.chapters) + ": " +
                       util::displayText(progress.entry));
}

void ExportDialog::finished(const ExportJob::Outcome& outcome) {
    // The job's thread has ended: it goes (once this, its last report, returns), and the dialog
    // is free to close or export again.
    auto job = std::move(job_);
    // Comes before the messages below because it resets the button's label, which an export with
    // warnings then changes to "_Close".
    setBusy(false);
    const std::string where = util::displayText(choices_.destination);
    switch (outcome.kind) {
    case ExportJob::Outcome::Kind::written:
        // The announcement is made in either case; the dialog stays open only if there are
        // warnings to read.
        announce(choices_.destination);
        if (outcome.warnings.empty()) {
            say("", false);
            close();
        } else {
            std::string text = "The book was exported to " + where + ", but some of it was left out:";
            for (const std::string& warning : outcome.warnings) {
                text += "\n• " + util::displayText(warning);
            }
            say(text, true);
            cancelButton_.set_label("_Close");
        }
        break;
    case ExportJob::Outcome::Kind::cancelled:
        say("The export was cancelled. Nothing was written, and " + where + " is as it was.", false);
        break;
    case ExportJob::Outcome::Kind::failed:
        say("The book was not exported: " + util::displayText(outcome.error) + ".", true);
        break;
    }
    // Set when the writer asked to close during the export. Taking the value also clears it, and
    // close now succeeds because job_ is empty.
    if (std::exchange(closeWhenStopped_, false)) {
        close();
    }
}

// The cancel button is left out of the locking: it is the way to stop the export.
void ExportDialog::setBusy(bool busy) {
    form_.set_sensitive(!busy);
    exportButton_.set_sensitive(!busy);
    progress_.set_visible(busy);
    cancelButton_.set_label("_Cancel");
    if (busy) {
        // The focus may have been in the form, which has just become insensitive; here Enter or
        // Space still does something useful.
        cancelButton_.grab_focus();
    }
}

// Replaces the message and its colour together, so that a plain message does not inherit the red
// of an earlier problem. Empty text hides the line.
void ExportDialog::say(const std::string& text, bool problem) {
    status_.set_text(text);
    status_.set_visible(!text.empty());
    if (problem) {
        status_.add_css_class("error");
    } else {
        status_.remove_css_class("error");
    }
}

// The toast is handed to showToast_ and not shown in the dialog, which closes itself after a clean
// export.
void ExportDialog::announce(const std::string& path) {
    AdwToast* toast = adw_toast_new("");
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    auto* label = Gtk::make_managed<Gtk::Label>("The book was exported to " + util::displayText(path) + ".");
    label->set_wrap(true);
    label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    label->set_max_width_chars(Toasts::maxLineChars);
    label->set_xalign(0);
    label->add_css_class("heading");
    box->append(*label);
    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    auto* open = Gtk::make_managed<Gtk::Button>("_Open", true);
    auto* show = Gtk::make_managed<Gtk::Button>("_Show in Files", true);
    // The toast lives while its buttons are shown.
    open->signal_clicked().connect([toast, path] {
        launchDefault(path);
        adw_toast_dismiss(toast);
    });
    // The path is captured by value: the buttons can be pressed after the dialog has gone.
    show->signal_clicked().connect([toast, path] {
        Sidebar::showInFiles(path);
        adw_toast_dismiss(toast);
    });
    buttons->append(*open);
    buttons->append(*show);
    box->append(*buttons);
    adw_toast_set_custom_title(toast, GTK_WIDGET(box->gobj()));
    // In seconds. Pressing either button takes the toast away sooner.
    adw_toast_set_timeout(toast, 10);
    showToast_(toast);
}

bool ExportDialog::on_close_request() {
    if (job_) {
        // The export is stopped first; the dialog goes when it has.
        closeWhenStopped_ = true;
        job_->cancel();
        return true;
    }
    // Reached only without a running job; the base class then hides the window, as set up in the
    // constructor.
    return Gtk::Window::on_close_request();
}

// Registers the PDF format before any dialog is made here, since ExportDialog fills its list from
// exportFormats when it is built.
BookExport::BookExport(Gtk::ApplicationWindow& window, std::shared_ptr<Workspace> workspace,
                       std::function<void(AdwToast*)> showToast)
    : window_(window), workspace_(std::move(workspace)), showToast_(std::move(showToast)) {
    addExportFormat(pdfExportFormat());
}

BookExport::~BookExport() = default;

void BookExport::useMemoryFile(std::string file) { memoryFile_ = std::move(file); }

void BookExport::open() {
    // A dialog that is still in use is brought to the front. Making a new one would destroy it,
    // together with a running job.
    if (dialog_ && (dialog_->exporting() || dialog_->get_visible())) {
        dialog_->present();
        return;
    }
    std::optional<std::string> file;
    if (const auto& document = workspace_->document()) {
        // The export reads the files: the open one's latest words go to disk first.
        if (!document->save()) {
            showToast_(Toasts::create("The open file could not be saved: the export has its words as last saved."));
        }
        // Passed on even if saving failed, as the export then takes the file as it is on disk.
        file = document->path();
    }
    auto subject = exportSubject(workspace_->rootFolder(), file);
    // Optional: unless someone has set chosenFamily, the subject keeps no family.
    if (subject && chosenFamily) {
        subject->family = chosenFamily();
    }
    if (!subject) {
        showToast_(Toasts::create("There is no book to export: open a folder of Markdown files, or a file."));
        return;
    }
    // Replaces the dialog closed earlier, if there is one. The new one reads the memory file again
    // and so starts from the choices last stored.
    dialog_ = std::make_unique<ExportDialog>(window_, std::move(*subject), ExportMemory(memoryFile_), showToast_);
    dialog_->present();
}

} // namespace scrivlet
