#include <gtest/gtest.h>

#include <filesystem>

#include <cairo-pdf.h>
#include <cairo.h>
#include <poppler.h>

#include "export/PdfPageNumbers.h"
#include "support/TempFolder.h"

namespace scrivlet {
namespace {

using test::TempFolder;

// A PDF as a printer makes one: a page of the given size for each text, no numbers.
std::string printed(const std::string& path, const std::vector<std::string>& texts, double width = 595,
                    double height = 842) {
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), width, height);
    cairo_t* cairo = cairo_create(surface);
    cairo_select_font_face(cairo, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cairo, 14);
    for (const std::string& text : texts) {
        cairo_move_to(cairo, 60, 100);
        cairo_show_text(cairo, text.c_str());
        cairo_show_page(cairo);
    }
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
    return path;
}

struct Page {
    std::string text;
    double width = 0;
    double height = 0;
};

struct Read {
    std::vector<Page> pages;
    std::string title;
    std::vector<std::string> fonts; // "name embedded" or "name not embedded"
};

Read read(const std::string& path) {
    Read out;
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    PopplerDocument* document = poppler_document_new_from_file(uri, nullptr, nullptr);
    g_free(uri);
    if (!document) {
        return out;
    }
    if (gchar* title = poppler_document_get_title(document)) {
        out.title = title;
        g_free(title);
    }
    for (int i = 0; i < poppler_document_get_n_pages(document); ++i) {
        PopplerPage* page = poppler_document_get_page(document, i);
        Page read;
        gchar* text = poppler_page_get_text(page);
        read.text = text ? text : "";
        g_free(text);
        poppler_page_get_size(page, &read.width, &read.height);
        out.pages.push_back(std::move(read));
        g_object_unref(page);
    }
    PopplerFontInfo* info = poppler_font_info_new(document);
    PopplerFontsIter* fonts = nullptr;
    while (poppler_font_info_scan(info, 20, &fonts)) {
        if (!fonts) {
            continue;
        }
        do {
            const char* name = poppler_fonts_iter_get_name(fonts);
            out.fonts.push_back(std::string(name ? name : "?") +
                                (poppler_fonts_iter_is_embedded(fonts) ? " embedded" : " not embedded"));
        } while (poppler_fonts_iter_next(fonts));
        poppler_fonts_iter_free(fonts);
        fonts = nullptr;
    }
    g_object_unref(info);
    g_object_unref(document);
    return out;
}

TEST(PdfPageNumbers, romanNumerals) {
    const std::pair<int, const char*> cases[] = {{1, "i"},        {4, "iv"},         {9, "ix"},
                                                 {14, "xiv"},     {40, "xl"},        {99, "xcix"},
                                                 {444, "cdxliv"}, {1994, "mcmxciv"}, {3999, "mmmcmxcix"}};
    for (const auto& [number, numeral] : cases) {
        EXPECT_EQ(PdfPageNumbers::roman(number), numeral) << number;
    }
}

TEST(PdfPageNumbers, frontMatterInRomanThenMainFromOne_textSizesAndFontsKept) {
    TempFolder folder;
    const std::string front = printed(folder / "front.pdf", {"Contents here", "A preface"}, 420, 595);
    const std::string main = printed(folder / "main.pdf", {"Chapter one", "More of one", "Chapter two"});
    const std::string out = folder / "book.pdf";

    ASSERT_EQ(PdfPageNumbers::write({{front, true}, {main, false}}, FontFamily::duo, out), std::nullopt);

    const Read book = read(out);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Contents here", "i"}, {"A preface", "ii"}, {"Chapter one", "1"}, {"More of one", "2"}, {"Chapter two", "3"}};
    ASSERT_EQ(book.pages.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string& text = book.pages[i].text;
        // The page's own text as text, its number at the foot, below it.
        EXPECT_EQ(text.find(expected[i].first), 0u) << text;
        EXPECT_TRUE(text.ends_with("\n" + expected[i].second) || text.ends_with("\n" + expected[i].second + "\n")) << text;
        EXPECT_EQ(book.pages[i].width, i < 2 ? 420 : 595);
        EXPECT_EQ(book.pages[i].height, i < 2 ? 595 : 842);
    }
    // The number in the family's own face; every face carried in the file.
    bool numberFace = false;
    for (const std::string& font : book.fonts) {
        EXPECT_TRUE(font.ends_with(" embedded") && !font.ends_with("not embedded")) << font;
        numberFace = numberFace || font.find("iAWriterDuoS-Regular") != std::string::npos;
    }
    EXPECT_TRUE(numberFace) << ::testing::PrintToString(book.fonts);
}

TEST(PdfPageNumbers, aPartThatIsNoPdfOrAnUnwritableDestination_isAnError) {
    TempFolder folder;
    const std::string main = printed(folder / "main.pdf", {"Chapter one"});
    const std::string broken = folder.write("broken.pdf", "%PDF-1.4 not really");

    const auto notPdf = PdfPageNumbers::write({{broken, true}, {main, false}}, FontFamily::quattro, folder / "a.pdf");
    ASSERT_TRUE(notPdf);
    EXPECT_NE(notPdf->find(broken), std::string::npos) << *notPdf;
    EXPECT_FALSE(std::filesystem::exists(folder / "a.pdf"));

    const auto unwritable = PdfPageNumbers::write({{main, false}}, FontFamily::quattro, folder / "no such folder/b.pdf");
    ASSERT_TRUE(unwritable);
    EXPECT_NE(unwritable->find("can't write"), std::string::npos) << *unwritable;
}

} // namespace
} // namespace scrivlet
