// Render speed against cmark-gfm's own HTML renderer, and pathological inputs that must stay
// linear. Compare the /1 and /2 rows of each family: twice the input should take about twice
// the time.

#include <benchmark/benchmark.h>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include "ManuscriptGenerator.h"
#include "preview/PageRender.h"
#include "rendering/CmarkTree.h"
#include "rendering/MarkdownRenderer.h"
#include "rendering/MarkuaPreprocessor.h"
#include "util/Allocator.h"

namespace {

using namespace scrivlet;

constexpr size_t megabyte = 1 << 20;

void setBytes(benchmark::State& state, size_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_documentHTML(benchmark::State& state) {
    const std::string text = bench::generateManuscript(static_cast<size_t>(state.range(0)) * megabyte);
    for (auto _ : state) {
        benchmark::DoNotOptimize(MarkdownRenderer::documentHTML(text, std::string("/tmp"), true));
    }
    setBytes(state, text.size());
}
BENCHMARK(BM_documentHTML)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// cmark-gfm's parse plus its own HTML renderer, same extensions and options, over the same
// preprocessed text.
void BM_cmarkParseAndRender(benchmark::State& state) {
    const std::string text = bench::generateManuscript(static_cast<size_t>(state.range(0)) * megabyte);
    const std::string markdown = MarkuaPreprocessor::process(text).markdown;
    for (auto _ : state) {
        cmark_parser* parser = CmarkTree::newParser();
        cmark_parser_feed(parser, markdown.data(), markdown.size());
        cmark_node* root = cmark_parser_finish(parser);
        char* html =
            cmark_render_html(root, CmarkTree::options() | CMARK_OPT_UNSAFE, cmark_parser_get_syntax_extensions(parser));
        benchmark::DoNotOptimize(html);
        free(html);
        cmark_node_free(root);
        cmark_parser_free(parser);
    }
    setBytes(state, text.size());
}
BENCHMARK(BM_cmarkParseAndRender)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The steps of documentHTML on their own, to see where the time goes.
void BM_preprocessOnly(benchmark::State& state) {
    const std::string text = bench::generateManuscript(megabyte);
    for (auto _ : state) {
        benchmark::DoNotOptimize(MarkuaPreprocessor::process(text));
    }
    setBytes(state, text.size());
}
BENCHMARK(BM_preprocessOnly)->Unit(benchmark::kMillisecond);

void BM_decorateOnly(benchmark::State& state) {
    const std::string html = MarkdownRenderer::documentHTML(bench::generateManuscript(megabyte), std::nullopt, true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(MarkdownRenderer::decorate(html));
    }
    setBytes(state, html.size());
}
BENCHMARK(BM_decorateOnly)->Unit(benchmark::kMillisecond);

// A word typed at the end or in the middle of a 3 MB manuscript, its page rendered whole or from
// the page before, with the update the page gets: what the preview does after a pause in typing.
void BM_oneWordEdit(benchmark::State& state) {
    const bool fromBefore = state.range(0) == 1;
    const bool atEnd = state.range(1) == 0;
    const std::optional<std::string> folder = std::string("/tmp");
    const auto before = std::make_shared<const std::string>(bench::generateManuscript(3 * megabyte));
    const RenderedPage shown = renderPage(before, folder, true);
    std::string changed = *before;
    changed.insert(atEnd ? changed.size() : changed.find("\n\n", changed.size() / 2) + 2, "word ");
    const auto now = std::make_shared<const std::string>(std::move(changed));
    for (auto _ : state) {
        const RenderedPage page =
            fromBefore ? renderPage(now, folder, true, &shown.blocks, shown.source.get()) : renderPage(now, folder, true);
        benchmark::DoNotOptimize(blockUpdate(shown.blocks, page));
    }
    state.SetLabel(std::string(fromBefore ? "fromThePageBefore" : "whole") + (atEnd ? "/atTheEnd" : "/inTheMiddle"));
}
BENCHMARK(BM_oneWordEdit)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

std::string repeat(std::string_view piece, size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// Pathological inputs; the argument scales the input (1 = base size, 2 = twice).
std::string pathological(int kind, size_t scale) {
    switch (kind) {
    case 0: // deeply nested block quotes
        return repeat(">", 5000 * scale) + " deep\n";
    case 1: { // deeply nested lists
        std::string out;
        for (size_t i = 0; i < 2000 * scale; ++i) {
            out += std::string(i * 2 % 4000, ' ') + "- item\n";
        }
        return out;
    }
    case 2: // unclosed brackets
        return repeat("[", 10000 * scale) + " text\n";
    case 3: // one long line
        return repeat("word *em* [TODO] ==mark== ", megabyte / 26 * scale) + "\n";
    case 4: // many footnote references
        return repeat("x[^a] ", 100000 * scale) + "\n\n[^a]: note\n";
    default: return {};
    }
}

void BM_pathological(benchmark::State& state) {
    const std::string text = pathological(static_cast<int>(state.range(0)), static_cast<size_t>(state.range(1)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(MarkdownRenderer::documentHTML(text, std::nullopt, false));
    }
    setBytes(state, text.size());
    static const char* const names[] = {"nestedQuotes", "nestedLists", "unclosedBrackets", "oneLongLine", "footnoteRefs"};
    state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_pathological)->ArgsProduct({{0, 1, 2, 3, 4}, {1, 2}})->Unit(benchmark::kMillisecond);

} // namespace

using namespace scrivlet;

// Renders run with the allocator settings the programs use.
int main(int argc, char** argv) {
    util::keepFreedMemory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
