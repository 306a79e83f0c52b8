/*
 * Keeps the one list of formats a book can be exported to, and turns book titles into file names.
 * Lookups and additions share a static list that starts with EPUB and HTML and only grows. EPUB's
 * writer takes the common options as they are; HTML's gets them converted first.
 */
#include "exporting/ExportFormats.h"

#include <glib.h>

namespace scrivlet {

namespace {

ExportResult writeHtml(const Book& book, const ExportMetadata& metadata, const std::string& destination,
                       const ExportOptions& options) {
    return HtmlBook::write(book, metadata, destination, htmlOptions(options));
}

std::vector<ExportFormat>& formats() {
    static std::vector<ExportFormat> formats = {
        {"epub", "EPUB (e-book)", "epub", EpubWriter::write},
        {"html", "HTML (one web page)", "html", writeHtml},
    };
    return formats;
}

} // namespace

HtmlBook::Options htmlOptions(const ExportOptions& options) {
    HtmlBook::Options html;
    html.keepWritersNotes = options.keepWritersNotes;
    // Without a chosen family, the HTML book's own default stays.
    html.look.family = options.family.value_or(html.look.family);
    html.progress = options.progress;
    html.cancelled = options.cancelled;
    return html;
}

const std::vector<ExportFormat>& exportFormats() { return formats(); }

void addExportFormat(ExportFormat format) {
    for (const ExportFormat& known : formats()) {
        if (known.id == format.id) {
            return;
        }
    }
    // Growing the vector can move its elements, so a reference from exportFormat() must not be
    // held across this call.
    formats().push_back(std::move(format));
}

const ExportFormat& exportFormat(std::string_view id) {
    for (const ExportFormat& format : exportFormats()) {
        if (format.id == id) {
            return format;
        }
    }
    // The list is never empty, so an unknown id gives EPUB.
    return exportFormats().front();
}

std::string suggestedFileName(const std::string& title, const ExportFormat& format) {
    std::string name;
    for (char c : title) {
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and
        // count as control characters.
        const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
        name += control || c == '/' || c == '\\' ? ' ' : c;
    }
    // "..a/b " has become "..a b " here and ends as "a b".
    const size_t start = name.find_first_not_of(" .");
    const size_t end = name.find_last_not_of(' ');
    name = start == std::string::npos ? std::string() : name.substr(start, end - start + 1);
    // File names have room for 255 bytes; the extension needs some of them.
    constexpr size_t longest = 200;
    if (name.size() > longest) {
        size_t cut = longest;
        // Steps back off continuation bytes: a character at bytes 199 to 201 is dropped whole,
        // leaving 199 bytes.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        name.resize(cut);
    }
    // A title cut by the replacement must still be text.
    if (name.empty() || !g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) {
        name = "Book";
    }
    return name + "." + format.extension;
}

} // namespace scrivlet
