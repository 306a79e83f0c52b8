// What opening a 3 MB manuscript reads of its whole text before the window's first frame, apart
// from the text view's own copy: the counts the quiet bar shows, the check for text the editor
// cannot lay out, and the line table's UTF-16 mirror.

#include <benchmark/benchmark.h>

#include <string>

#include "ManuscriptGenerator.h"
#include "editor/TextHazards.h"
#include "text/LineTable.h"
#include "text/TextStats.h"

namespace {

using namespace scrivlet;

const std::string& manuscript() {
    static const std::string text = bench::generateManuscript(3 << 20);
    return text;
}

void BM_countWordsAndNotes(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(TextStats::of(manuscript()));
    }
}
BENCHMARK(BM_countWordsAndNotes)->Unit(benchmark::kMillisecond);

void BM_findHazards(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(TextHazards::shorten(manuscript()));
    }
}
BENCHMARK(BM_findHazards)->Unit(benchmark::kMillisecond);

void BM_lineTable(benchmark::State& state) {
    for (auto _ : state) {
        LineTable table(manuscript());
        benchmark::DoNotOptimize(table.lineCount());
    }
}
BENCHMARK(BM_lineTable)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
