// The renderer's cases, read from the example files beside this test: html.md through the whole
// pipeline, preprocess.md through the Markua pass alone.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "rendering/MarkdownRenderer.h"
#include "rendering/MarkuaPreprocessor.h"

namespace scrivlet {
namespace {

const std::string fence(32, '`');

struct Example {
    std::string file;
    std::string name;
    std::string markdown;
    std::string expected;
    bool keepLineBreaks = false;
    int line = 0;
};

void PrintTo(const Example& e, std::ostream* os) { *os << e.file << ':' << e.line << ' ' << e.name; }

// Tabs are written "→" in the files, so that they show.
std::string withTabs(std::string text) {
    const std::string arrow = "\u2192";
    for (size_t at = text.find(arrow); at != std::string::npos; at = text.find(arrow, at + 1)) {
        text.replace(at, arrow.size(), "\t");
    }
    return text;
}

std::vector<Example> examplesIn(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<Example> examples;
    std::string line;
    int number = 0;
    enum class Part { outside, markdown, expected } part = Part::outside;
    while (std::getline(in, line)) {
        ++number;
        if (part == Part::outside) {
            if (line.rfind(fence + " example", 0) != 0) {
                continue;
            }
            std::istringstream words(line.substr(fence.size() + 8));
            Example example{path.stem().string(), {}, {}, {}, false, number};
            words >> example.name;
            for (std::string option; words >> option;) {
                example.keepLineBreaks |= option == "keep-line-breaks";
            }
            examples.push_back(example);
            part = Part::markdown;
        } else if (part == Part::markdown && line == ".") {
            part = Part::expected;
        } else if (line == fence) {
            part = Part::outside;
        } else {
            (part == Part::markdown ? examples.back().markdown : examples.back().expected) += withTabs(line) + "\n";
        }
    }
    return examples;
}

std::vector<Example> allExamples() {
    std::vector<Example> all;
    for (const char* file : {"html.md", "preprocess.md"}) {
        const auto examples = examplesIn(std::filesystem::path(SCRIVLET_TESTS_DIR) / "rendering/examples" / file);
        all.insert(all.end(), examples.begin(), examples.end());
    }
    return all;
}

class RenderExample : public testing::TestWithParam<Example> {};

TEST_P(RenderExample, matchesTheExpectedOutput) {
    const Example& example = GetParam();
    if (example.file == "html") {
        EXPECT_EQ(MarkdownRenderer::documentHTML(example.markdown, std::nullopt, example.keepLineBreaks), example.expected);
    } else {
        // The pass keeps lines, so a text's last line break is the file's, not the example's.
        const auto chop = [](std::string text) { return text.empty() ? text : text.substr(0, text.size() - 1); };
        EXPECT_EQ(MarkuaPreprocessor::process(chop(example.markdown)).markdown, chop(example.expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, RenderExample, testing::ValuesIn(allExamples()),
                         [](const testing::TestParamInfo<Example>& info) {
                             return info.param.file + "_" + info.param.name;
                         });

// A file that moved or lost its fences would otherwise pass by holding nothing.
TEST(RenderExamples, eachFileIsRead) {
    for (const char* file : {"html.md", "preprocess.md"}) {
        EXPECT_FALSE(examplesIn(std::filesystem::path(SCRIVLET_TESTS_DIR) / "rendering/examples" / file).empty()) << file;
    }
}

} // namespace
} // namespace scrivlet
