/*
 * Redraws finished PDF pages onto a new cairo PDF and adds a number at the foot of each. `write`
 * opens every part first, picks one font face for the numbers, then copies page after page,
 * restarting the count with each part. The face comes from a packaged font file when there is one,
 * else from a system family named in the font stack. Errors come back as text, and no value means
 * success.
 */
#include "export/PdfPageNumbers.h"

#include <array>
#include <memory>
#include <string_view>

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <poppler.h>

#include "settings/Resources.h"
#include "util/FileText.h"
#include "util/Paths.h"

namespace scrivlet::PdfPageNumbers {

namespace {

// The number's size and where its baseline sits above the paper's lower edge: inside the 20 mm
// the book's pages keep free at their foot.
constexpr double numberSize = 10;
// In points, as PDF pages are measured: 30 is about 10.6 mm.
constexpr double baselineFromFoot = 30;

// Lets `unique_ptr` release GObjects, so early returns drop the documents already opened.
template <typename T> struct Unref {
    void operator()(T* object) const { g_object_unref(object); }
};
using Document = std::unique_ptr<PopplerDocument, Unref<PopplerDocument>>;
using Page = std::unique_ptr<PopplerPage, Unref<PopplerPage>>;
using FontFace = std::unique_ptr<cairo_font_face_t, decltype(&cairo_font_face_destroy)>;

// The packaged file of the family's regular face (its own, or the stand-in it falls back to).
std::optional<std::string> regularFaceFile(FontFamily family) {
    const auto folder = fontsDirectory();
    if (!folder) {
        return std::nullopt;
    }
    std::string_view name;
    // The family's own face counts only if its files are bundled. Otherwise the fallback's name is
    // used, provided it is on the packaged list; if not, the name stays empty and the caller turns
    // to a system font.
    if (const auto names = postScriptNames(family); names && !bundledFiles(family).empty()) {
        name = names->regular;
    } else if (const auto fallback = fallbackPostScriptNames(family)) {
        for (const BundledFontFile& file : packagedFallbackFiles()) {
            if (file.file == fallback->regular) {
                name = file.file;
            }
        }
    }
    if (name.empty()) {
        return std::nullopt;
    }
    // A face that is listed but not found on disk also gives nothing, rather than a path that
    // can't be loaded.
    const std::string path = util::appendPath(*folder, std::string(name) + ".ttf");
    return util::isRegularFile(path) ? std::optional(path) : std::nullopt;
}

// The first family the font stack names that is not a packaged face: the system's font, as
// fontconfig finds it for the web engine too.
std::string systemFamily(FontFamily family) {
    // Walks the comma-separated list, trimming spaces and single quotes from each name. "'sv-one',
    // 'Georgia', serif" skips the first and returns "Georgia".
    std::string_view stack = fontStack(family);
    while (!stack.empty()) {
        const size_t comma = stack.find(',');
        std::string_view name = stack.substr(0, comma);
        // After the last name no comma is left, and the emptied stack ends the loop.
        stack = comma == std::string_view::npos ? std::string_view() : stack.substr(comma + 1);
        while (!name.empty() && (name.front() == ' ' || name.front() == '\'')) {
            name.remove_prefix(1);
        }
        while (!name.empty() && (name.back() == ' ' || name.back() == '\'')) {
            name.remove_suffix(1);
        }
        if (!name.empty() && !name.starts_with("sv-")) {
            return std::string(name);
        }
    }
    return "serif";
}

FontFace faceFor(FontFamily family) {
    if (const auto file = regularFaceFile(family)) {
        // A pattern that names a file and face index makes cairo load that very file instead of
        // searching for a match by family. Cairo keeps what it needs of the pattern, so it can be
        // destroyed straight after.
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(file->c_str()));
        FcPatternAddInteger(pattern, FC_INDEX, 0);
        FontFace face(cairo_ft_font_face_create_for_pattern(pattern), &cairo_font_face_destroy);
        FcPatternDestroy(pattern);
        return face;
    }
    return FontFace(
        cairo_toy_font_face_create(systemFamily(family).c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL),
        &cairo_font_face_destroy);
}

// Stops at the first part that fails and returns the reason. On success `documents` holds one
// document for each part, in order, which lets `write` use one index for both.
std::optional<std::string> openAll(const std::vector<Part>& parts, std::vector<Document>& documents) {
    for (const Part& part : parts) {
        GError* error = nullptr;
        // Poppler takes a URI here, and GLib builds one only from an absolute path.
        gchar* uri = g_filename_to_uri(util::absolutePath(part.file).c_str(), nullptr, &error);
        PopplerDocument* document = uri ? poppler_document_new_from_file(uri, nullptr, &error) : nullptr;
        g_free(uri);
        if (!document) {
            // The message is copied before the error that owns it is freed.
            std::string why = part.file + ": " + (error ? error->message : "not a PDF");
            g_clear_error(&error);
            return why;
        }
        documents.emplace_back(document);
    }
    return std::nullopt;
}

void drawNumber(cairo_t* cairo, const std::string& number, double width, double height) {
    cairo_text_extents_t extents;
    cairo_text_extents(cairo, number.c_str(), &extents);
    // Centres the ink rather than the text's origin, hence the bearing. On a page 595 wide, a
    // number 11 wide with a bearing of 1 starts at 291, so its ink runs from 292 to 303, around
    // the middle at 297.5. Cairo's y grows downwards, so the foot is at `height`.
    cairo_move_to(cairo, (width - extents.width) / 2 - extents.x_bearing, height - baselineFromFoot);
    cairo_show_text(cairo, number.c_str());
}

} // namespace

// Takes the largest value that fits, again and again: 14 gives "x" and leaves 4, which gives "iv".
// The subtractive pairs must stand in the table in falling order, or 4 would come out as "iiii".
// Zero and below give an empty string.
std::string roman(int number) {
    static constexpr std::array<std::pair<int, std::string_view>, 13> numerals = {{{1000, "m"},
                                                                                   {900, "cm"},
                                                                                   {500, "d"},
                                                                                   {400, "cd"},
                                                                                   {100, "c"},
                                                                                   {90, "xc"},
                                                                                   {50, "l"},
                                                                                   {40, "xl"},
                                                                                   {10, "x"},
                                                                                   {9, "ix"},
                                                                                   {5, "v"},
                                                                                   {4, "iv"},
                                                                                   {1, "i"}}};
    std::string out;
    for (const auto& [value, letters] : numerals) {
        for (; number >= value; number -= value) {
            out += letters;
        }
    }
    return out;
}

std::optional<std::string> write(const std::vector<Part>& parts, FontFamily family, const std::string& destination) {
    std::vector<Document> documents;
    // Done before the surface is created, so a part that can't be opened leaves the destination
    // untouched.
    if (auto failed = openAll(parts, documents)) {
        return failed;
    }
    // Each page takes its own size below; this one is never used.
    cairo_surface_t* surface = cairo_pdf_surface_create(destination.c_str(), 595, 842);
    if (!documents.empty()) {
        if (gchar* title = poppler_document_get_title(documents.front().get())) {
            cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title);
            g_free(title);
        }
    }
    cairo_t* cairo = cairo_create(surface);
    const FontFace face = faceFor(family);
    for (size_t part = 0; part < documents.size(); ++part) {
        const int pages = poppler_document_get_n_pages(documents[part].get());
        // A cairo error sticks to its context, so one check per page is enough to stop the work,
        // and the status is still there to report after the loop.
        for (int index = 0; index < pages && cairo_status(cairo) == CAIRO_STATUS_SUCCESS; ++index) {
            const Page page(poppler_document_get_page(documents[part].get(), index));
            double width = 0;
            double height = 0;
            poppler_page_get_size(page.get(), &width, &height);
            // Must come before anything is drawn on the page, as cairo applies the size to the
            // current page and those after it.
            cairo_pdf_surface_set_size(surface, width, height);
            // Keeps changes the rendering makes to the transformation, clip or colour from
            // affecting the number drawn next.
            cairo_save(cairo);
            poppler_page_render_for_printing(page.get(), cairo);
            cairo_restore(cairo);
            cairo_set_font_face(cairo, face.get());
            cairo_set_font_size(cairo, numberSize);
            cairo_set_source_rgb(cairo, 0.2, 0.2, 0.2);
            // Counted from the index within the part, so a second part starts at 1 again.
            drawNumber(cairo, parts[part].roman ? roman(index + 1) : std::to_string(index + 1), width, height);
            cairo_show_page(cairo);
        }
    }
    cairo_status_t status = cairo_status(cairo);
    cairo_destroy(cairo);
    // Finishing writes out the rest of the file, so write errors may appear only now. The surface
    // is therefore asked for its status afterwards, unless drawing had already failed.
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS) {
        status = cairo_surface_status(surface);
    }
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        return "can't write " + destination + ": " + cairo_status_to_string(status);
    }
    return std::nullopt;
}

} // namespace scrivlet::PdfPageNumbers
