// scrivlet-render: renders a manuscript file to the preview's HTML, without a display.

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "app/RenderOptions.h"
#include "preview/PreviewTemplate.h"
#include "rendering/ImageCache.h"
#include "rendering/MarkdownRenderer.h"
#include "util/Allocator.h"
#include "util/FileText.h"
#include "util/Paths.h"
#include "util/UnicodeText.h"
#include "workspace/FileTreeLoader.h"
#include "workspace/ImageIndex.h"

using namespace scrivlet;

namespace {

// Returns the exit status so that callers can report and leave in one statement. Status 1 means
// the input, the root or the output failed; 2 is kept for a wrong command line.
int fail(const std::string& name, const std::string& reason) {
    std::cerr << "scrivlet-render: " << name << ": " << reason << '\n';
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    util::keepFreedMemory();
    const auto parsed = parseRenderOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        std::cerr << "scrivlet-render: " << error->message << " (see --help)\n";
        return 2;
    }
    const auto& options = std::get<RenderOptions>(parsed);
    if (options.help) {
        std::cout << renderUsage;
        return 0;
    }

    std::string text;
    // Stays empty for standard input, which has no folder.
    std::optional<std::string> directory;
    if (options.input == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        // Piped text does not pass through `readTextFile`, so its encoding is checked here.
        if (!util::isValidUtf8(text)) {
            return fail("standard input", "not valid UTF-8 text");
        }
    } else {
        auto read = util::readTextFile(options.input);
        if (const auto* error = std::get_if<util::ReadError>(&read)) {
            return fail(options.input, error->reason);
        }
        text = std::move(std::get<std::string>(read));
        // The path is made absolute first because a bare name has no folder part: "one.md" run
        // from "/book" becomes "/book/one.md", then "/book".
        directory = util::parentPath(util::absolutePath(options.input));
    }

    if (options.root) {
        if (!util::isFolder(*options.root)) {
            return fail(*options.root, "not a folder");
        }
        const std::string root = util::absolutePath(*options.root);
        // The lookup is shared state of `ImageCache`, so it is set before the rendering below
        // starts.
        ImageCache::setLookup({root, imageIndexFor(FileTreeLoader::load(root))});
    }

    // Embedding wins when a page is asked for too. With neither option, local addresses take the
    // `mdlocal` form.
    const auto addresses = options.embedImages ? MarkdownRenderer::LocalAddresses::embedded
                           : options.page      ? MarkdownRenderer::LocalAddresses::file
                                               : MarkdownRenderer::LocalAddresses::mdlocal;
    // Source mode takes the text alone; the folder, line break and address choices apply to
    // Markdown.
    std::string html = options.source
                           ? MarkdownRenderer::sourceHTML(text)
                           : MarkdownRenderer::documentHTML(text, directory, options.keepLineBreaks, addresses);
    if (options.page) {
        // A file that is not Markdown is shown at the wide column, as in the app.
        const LineWidth width = options.source ? LineWidth::wide : options.width;
        // Wraps the fragment in a whole page. Without the page option the bare fragment is
        // printed, and theme, font and width have no effect.
        html = PreviewTemplate::standalonePage(options.theme, options.family, options.fontSize, points(width), html);
    }
    std::cout << html;
    // Output is buffered, so a full disk or a closed pipe may show up just at the flush; testing
    // the stream before it could report success too early.
    std::cout.flush();
    return std::cout ? 0 : 1;
}
