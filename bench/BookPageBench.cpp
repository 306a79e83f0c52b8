// The book in the preview on a generated book of 60 chapters, 3 MB in all (the book
// `generate_book 60 3072` writes): the first page against cmark-gfm's own time for the same
// chapters, and the page update after a keystroke in one chapter.

#include <benchmark/benchmark.h>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <filesystem>

#include "ManuscriptGenerator.h"
#include "book/ChapterCache.h"
#include "preview/PageBlocks.h"
#include "rendering/CmarkTree.h"
#include "rendering/MarkuaPreprocessor.h"
#include "util/Allocator.h"
#include "util/FileText.h"

namespace {

using namespace scrivlet;

constexpr size_t chapterCount = 60;
constexpr size_t bookBytes = size_t{3072} << 10;

// The generated book, written once for all benchmarks.
const Book& generatedBook() {
    static const Book book = [] {
        const auto folder = std::filesystem::temp_directory_path() / "scrivlet-book-bench";
        bench::writeBook(folder, chapterCount, bookBytes >> 10);
        return *loadBook(folder.string());
    }();
    return book;
}

std::string textOf(const BookChapter& chapter) { return std::get<std::string>(util::readTextFile(chapter.path)); }

// The first page, with nothing rendered before: every chapter read and rendered (shared among
// the processors), the chapters joined into one fragment (ids made unique across the book, links
// between chapters turned into links within the page) and cut into one block a chapter with its
// key. With `state.range(0)`, also the page script's update that brings it to an empty page,
// as the render thread sends it. Wall time and the process's processor time (every thread).
void BM_bookFirstPage(benchmark::State& state) {
    const Book& book = generatedBook();
    const BookChapter& open = book.chapters[chapterCount / 2];
    const OpenChapter editing{open.path, textOf(open)};
    for (auto _ : state) {
        ChapterCache cache;
        RenderedPage page = bookPage(cache.chapters(book, editing, true, MarkdownRenderer::LocalAddresses::mdlocal));
        if (state.range(0) != 0) {
            benchmark::DoNotOptimize(blockUpdate({}, page));
        }
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_bookFirstPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// cmark-gfm's parse plus its own HTML renderer over every chapter's preprocessed text, files
// read beforehand.
void BM_bookCmark(benchmark::State& state) {
    std::vector<std::string> chapters;
    for (const BookChapter& chapter : generatedBook().chapters) {
        chapters.push_back(MarkuaPreprocessor::process(textOf(chapter)).markdown);
    }
    for (auto _ : state) {
        for (const std::string& markdown : chapters) {
            cmark_parser* parser = CmarkTree::newParser();
            cmark_parser_feed(parser, markdown.data(), markdown.size());
            cmark_node* root = cmark_parser_finish(parser);
            char* html = cmark_render_html(root, CmarkTree::options() | CMARK_OPT_UNSAFE,
                                           cmark_parser_get_syntax_extensions(parser));
            benchmark::DoNotOptimize(html);
            free(html);
            cmark_node_free(root);
            cmark_parser_free(parser);
        }
    }
}
BENCHMARK(BM_bookCmark)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// A keystroke in the open chapter: its render, the other chapters looked at on disk, the page
// joined and the update to the shown page worked out (all on the render thread).
void BM_bookKeystroke(benchmark::State& state) {
    const Book& book = generatedBook();
    const BookChapter& open = book.chapters[chapterCount / 2];
    OpenChapter editing{open.path, textOf(open)};
    ChapterCache cache;
    RenderedPage shown = bookPage(cache.chapters(book, editing, true, MarkdownRenderer::LocalAddresses::mdlocal));
    for (auto _ : state) {
        editing.text += "x";
        RenderedPage next = bookPage(cache.chapters(book, editing, true, MarkdownRenderer::LocalAddresses::mdlocal));
        benchmark::DoNotOptimize(blockUpdate(shown.blocks, next));
        shown = std::move(next);
    }
    state.counters["renders"] = static_cast<double>(cache.renders());
}
BENCHMARK(BM_bookKeystroke)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    scrivlet::util::keepFreedMemory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
