#pragma once

#include "exporting/ExportFormats.h"

namespace scrivlet {

// The book printed to PDF by the web engine: needs the display and the main loop.
ExportFormat pdfExportFormat();

} // namespace scrivlet
