#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "settings/FontFamily.h"

// A book printed to a PDF file by the web engine, as a browser prints it: its print rules apply
// (each chapter of a book page starts a page), its faces are embedded, and each page gets its
// number at its foot.
namespace scrivlet::PdfPrint {

// A page (whole, needing nothing outside itself, such as a book page) whose printed pages are
// numbered on their own, from 1.
struct Part {
    std::string page;
    // i, ii, iii…: the front matter.
    bool roman = false;
};

// None once the file is written, else why it was not.
using Done = std::function<void(std::optional<std::string> error)>;

// Starts the web engine ahead of a print, with a view for it and the view's web process, unless
// they are ready. Each start holds the main loop for a few hundred milliseconds the first time
// (the engine sets up its graphics, then launches a process), better spent while the writer fills
// in the export dialog than while the book prints; the next print takes the view. Main thread.
void prepare();
// Whether the view made ahead is ready for the next print.
bool prepared();

// Prints `parts` one after the other to `destination`, their pages numbered in `family`, through
// temporary files beside it, the last renamed at the end: a failure never leaves a broken file or
// replaces a good one. Main thread, with GTK initialised on a display; the numbering runs on a
// thread of its own, so the main loop keeps turning; `done` is called once, from the main loop.
void print(std::vector<Part> parts, FontFamily family, const std::string& destination, Done done);

} // namespace scrivlet::PdfPrint
