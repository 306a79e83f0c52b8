#pragma once

#include <functional>
#include <optional>
#include <string>

// A page printed to a PDF file by the web engine, as a browser prints it: its print rules apply
// (each chapter of a book page starts a page), its faces are embedded.
namespace scrivlet::PdfPrint {

// None once the file is written, else why it was not.
using Done = std::function<void(std::optional<std::string> error)>;

// Prints `page` (a whole page needing nothing outside itself, such as a book page) to
// `destination` through a temporary file beside it, renamed at the end: a failure never leaves a
// broken file or replaces a good one. Main thread, with GTK initialised on a display; `done` is
// called once, from the main loop.
void print(std::string page, const std::string& destination, Done done);

} // namespace scrivlet::PdfPrint
