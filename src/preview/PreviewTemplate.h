#pragma once

#include <string>
#include <string_view>

#include "settings/AppTheme.h"
#include "settings/FontFamily.h"

// The preview page: skeleton, theme colours, web fonts, style sheet and the script that takes
// fragments and keeps editor lines and page positions in step.
namespace scrivlet::PreviewTemplate {

// The page the preview loads; its content element starts empty. `width` is the column width in
// points. Only the page's own script may run in it.
std::string page(AppTheme theme, FontFamily family, double fontSize, double width);

// A standalone copy of the page with `contentHTML` already in the content element and the faces
// of `family` embedded: an HTML export that opens in any browser, wherever it is moved.
std::string standalonePage(AppTheme theme, FontFamily family, double fontSize, double width, std::string_view contentHTML);

// How a book page looks: the preview's theme, font and column.
struct BookLook {
    AppTheme theme = AppTheme::light;
    FontFamily family = FontFamily::quattro;
    double fontSize = 16.0;
    // The column width in points.
    double width = 700.0;
};

// A page of a whole book to keep, send or print: `contentHTML` (already free of script) with the
// faces of the family embedded, and no script at all; its content policy also forbids script and
// anything loaded from outside the page.
// On paper the contents and each chapter ("section.chapter") start a page.
std::string bookPage(const BookLook& look, std::string_view title, std::string_view language, std::string_view contentHTML);

// The colour rules of a theme; `system` follows the desktop's light or dark setting.
std::string themeCSS(AppTheme theme);

} // namespace scrivlet::PreviewTemplate
