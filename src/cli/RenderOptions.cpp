/*
 * Turns the argument list into a filled set of options or the first usage error found. One loop
 * reads the arguments from left to right and stores each value, so a repeated option keeps its
 * last value. Checks on combinations wait until the loop is done, which lets options come in any
 * order. Only then does a book switch on the page and embedded pictures.
 */
#include "cli/RenderOptions.h"

#include <charconv>

namespace scrivlet {

const char* const renderUsage =
    "usage: scrivlet-render [--no-line-breaks] [--source] [--root DIR]\n"
    "                       [--page [--theme T] [--font F] [--size PT] [--width narrow|medium|wide]]\n"
    "                       [--embed-images]\n"
    "                       [FILE | - | --book DIR [(--epub OUT.epub | --html OUT.html | --pdf OUT.pdf)\n"
    "                                           [--title T] [--author A] [--language L] [--keep-notes]]]\n"
    "\n"
    "--book DIR alone writes the book as one page on standard output. --epub, --html and --pdf write\n"
    "it to a file instead. --html and --pdf take the look of --theme, --font, --size and --width;\n"
    "--epub carries the faces of --font (quattro unless given) where their licences allow.\n"
    "--pdf prints the page through the web engine and needs a display (DISPLAY or WAYLAND_DISPLAY;\n"
    "under no desktop, run it in xvfb-run).\n";

namespace {

// Joins the raw names of the values with commas for an error message, so the message follows the
// list it is given.
template <typename Enum, typename Range> std::string allowed(const Range& all) {
    std::string list;
    for (Enum value : all) {
        list += list.empty() ? "" : ", ";
        list += rawValue(value);
    }
    return list;
}

} // namespace

std::variant<RenderOptions, UsageError> parseRenderOptions(const std::vector<std::string>& arguments) {
    RenderOptions options;
    bool haveInput = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // Takes the next argument and moves `i` past it, so the loop does not read it again as an
        // option. It is taken whatever it looks like: "--title --page" gives the title "--page".
        // At the end of the list the result is null.
        auto value = [&]() -> const std::string* { return i + 1 < arguments.size() ? &arguments[++i] : nullptr; };
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after this, so a bad argument beside --help is still an error.
            options.help = true;
        } else if (arg == "--no-line-breaks") {
            options.keepLineBreaks = false;
        } else if (arg == "--source") {
            options.source = true;
        } else if (arg == "--page") {
            options.page = true;
        } else if (arg == "--embed-images") {
            options.embedImages = true;
        } else if (arg == "--book") {
            const std::string* folder = value();
            if (!folder) {
                return UsageError{"--book needs a folder"};
            }
            options.book = *folder;
        } else if (arg == "--epub" || arg == "--html" || arg == "--pdf" || arg == "--title" || arg == "--author" ||
                   arg == "--language") {
            const std::string* text = value();
            if (!text || text->empty()) {
                return UsageError{arg + " needs a value"};
            }
            // These six options are all optional strings, so one branch picks the field by
            // reference and the line below fills it.
            auto& field = arg == "--epub"     ? options.epub
                          : arg == "--html"   ? options.html
                          : arg == "--pdf"    ? options.pdf
                          : arg == "--title"  ? options.title
                          : arg == "--author" ? options.author
                                              : options.language;
            field = *text;
        } else if (arg == "--keep-notes") {
            options.keepWritersNotes = true;
        } else if (arg == "--root") {
            const std::string* folder = value();
            if (!folder) {
                return UsageError{"--root needs a folder"};
            }
            options.root = *folder;
        } else if (arg == "--theme") {
            const std::string* name = value();
            // A missing name and an unknown one both end up as nullopt and get the same message,
            // which lists the choices.
            auto theme = name ? appThemeFromRaw(*name) : std::nullopt;
            if (!theme) {
                return UsageError{"--theme takes one of: " + allowed<AppTheme>(allThemes)};
            }
            options.theme = *theme;
        } else if (arg == "--font") {
            const std::string* name = value();
            auto family = name ? fontFamilyFromRaw(*name) : std::nullopt;
            if (!family) {
                return UsageError{"--font takes one of: " + allowed<FontFamily>(allFontFamilies)};
            }
            options.family = *family;
        } else if (arg == "--width") {
            const std::string* name = value();
            auto width = name ? lineWidthFromRaw(*name) : std::nullopt;
            if (!width) {
                return UsageError{"--width takes one of: " + allowed<LineWidth>(allLineWidths)};
            }
            options.width = *width;
        } else if (arg == "--size") {
            const std::string* text = value();
            double size = 0;
            // The whole text must be a number: "16pt" stops at the "p" and is refused. An empty or
            // overflowing text leaves `size` at 0, which the range check refuses. The range is
            // written as a negation so that "nan", for which every comparison is false, is refused
            // too.
            if (!text ||
                std::from_chars(text->data(), text->data() + text->size(), size).ptr != text->data() + text->size() ||
                !(size > 0 && size <= 400)) {
                return UsageError{"--size takes a number of points, such as 16"};
            }
            // A lone "-" is too short for this branch and goes on to be taken as the input,
            // standard input.
            options.fontSize = size;
        } else if (arg.size() > 1 && arg.front() == '-') {
            return UsageError{"unknown option " + arg};
        } else if (haveInput) {
            return UsageError{"only one file can be rendered at a time"};
        } else {
            options.input = arg;
            // A flag of its own is needed because `input` already holds "-" by default; without
            // it, a "-" given explicitly could not be told from no file at all.
            haveInput = true;
        }
    }
    const int files = (options.epub ? 1 : 0) + (options.html ? 1 : 0) + (options.pdf ? 1 : 0);
    if (files > 1) {
        return UsageError{"--epub, --html and --pdf write one file at a time"};
    }
    // Any of these settings has a meaning only for a book written to a file. "--book DIR" alone
    // leaves this false and passes, while "--book DIR --title T" is refused for want of an output
    // file.
    const bool fileOnly = files > 0 || options.title || options.author || options.language || options.keepWritersNotes;
    if (fileOnly && !(options.book && files == 1)) {
        return UsageError{"--epub, --html, --pdf, --title, --author, --language and --keep-notes go with "
                          "--book DIR and one of --epub OUT.epub, --html OUT.html, --pdf OUT.pdf"};
    }
    if (options.book) {
        // This also refuses an explicit "-" beside --book, since it set `haveInput`.
        if (haveInput || options.source) {
            return UsageError{"--book renders the book of a folder, not a file"};
        }
        // A book is written as a page that keeps its pictures wherever it is moved.
        options.page = true;
        options.embedImages = true;
    }
    return options;
}

} // namespace scrivlet
