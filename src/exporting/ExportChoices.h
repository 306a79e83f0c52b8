#pragma once

#include <optional>
#include <string>

#include "book/Book.h"
#include "exporting/ExportFormats.h"

namespace scrivlet {

// What "Export Book…" exports: the open folder's book, or the open file alone as a book of one
// chapter when the folder has none (or no folder is open).
struct ExportSubject {
    Book book;
    // The real path of the book's folder, or of the file exported alone: what the app remembers
    // the writer's choices by, the same whichever link the book was opened through.
    std::string key;
    // The family the writer chose for the text; the exports are set in it.
    std::optional<FontFamily> family;
};

// None when neither a folder with a book nor a file is open.
std::optional<ExportSubject> exportSubject(const std::optional<std::string>& openFolder,
                                           const std::optional<std::string>& openFile);

// The writer's choices in the export dialog.
struct ExportChoices {
    std::string format;
    ExportMetadata metadata;
    bool keepWritersNotes = false;
    // The file last exported to; empty before the first export.
    std::string destination;
};

// The choices last made for each book, kept in the app's own data (never beside the manuscript),
// one group a book in a key file.
class ExportMemory final {
public:
    explicit ExportMemory(std::string file);
    // "$XDG_DATA_HOME/scrivlet/export.ini".
    static std::string defaultFile();

    // The choices last made for `subject`; for a book exported the first time, its default
    // metadata (EpubWriter::defaultMetadata) and the first format.
    ExportChoices recall(const ExportSubject& subject) const;
    // Keeps `choices` for `subject`, replacing the file atomically; why it could not, if so.
    std::optional<std::string> remember(const ExportSubject& subject, const ExportChoices& choices) const;

private:
    std::string file_;
};

} // namespace scrivlet
