// Feeds arbitrary text through the Markua preprocessor and the whole render pipeline.
// Beyond crashes and hangs it checks the one promise the editor relies on: the rewritten
// Markdown has exactly as many lines as the input.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "rendering/MarkdownRenderer.h"
#include "rendering/MarkuaPreprocessor.h"
#include "util/UnicodeText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!scrivlet::util::isValidUtf8(text)) {
        return 0; // documents are loaded strictly as UTF-8
    }
    const auto result = scrivlet::MarkuaPreprocessor::process(text);
    if (std::count(result.markdown.begin(), result.markdown.end(), '\n') != std::count(text.begin(), text.end(), '\n')) {
        std::abort();
    }
    const bool keepLineBreaks = size % 2 == 0;
    (void)scrivlet::MarkdownRenderer::documentHTML(text, std::nullopt, keepLineBreaks);
    return 0;
}
