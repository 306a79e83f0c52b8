// The find bar on a 1 MB manuscript: every match of a common word, with each option, as the
// highlights need them (the list of ranges).

#include <benchmark/benchmark.h>

#include <string>

#include "ManuscriptGenerator.h"
#include "editor/FindEngine.h"
#include "text/TextUnits.h"

namespace {

using namespace scrivlet;

constexpr size_t megabyte = 1 << 20;

// Generation and the conversion to UTF-16 happen before the loop, so only the search is timed. One
// engine serves every iteration, and each pass repeats the same query on the same text.
void findAll(benchmark::State& state, FindEngine::Options options) {
    const std::u16string text = TextUnits::fromUtf8(bench::generateManuscript(megabyte));
    FindEngine engine;
    for (auto _ : state) {
        engine.search(text, "the", options);
        benchmark::DoNotOptimize(engine.matches().data());
    }
    // Read once after the loop, so it reports the matches of the last search, not a sum over the
    // iterations.
    state.counters["matches"] = static_cast<double>(engine.matches().size());
}

void BM_findAnyCase(benchmark::State& state) { findAll(state, {}); }
BENCHMARK(BM_findAnyCase)->Unit(benchmark::kMillisecond);

void BM_findMatchCase(benchmark::State& state) { findAll(state, {.matchCase = true, .wholeWords = false}); }
BENCHMARK(BM_findMatchCase)->Unit(benchmark::kMillisecond);

void BM_findWholeWords(benchmark::State& state) { findAll(state, {.matchCase = false, .wholeWords = true}); }
BENCHMARK(BM_findWholeWords)->Unit(benchmark::kMillisecond);

void BM_replaceAll(benchmark::State& state) {
    const std::u16string text = TextUnits::fromUtf8(bench::generateManuscript(megabyte));
    FindEngine engine;
    // Searched once outside the loop, so that only the replacing is timed. The text is const and
    // the result is dropped, so each pass starts from the same text that was searched.
    engine.search(text, "the", {});
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.replaceAll(text, "a"));
    }
}
BENCHMARK(BM_replaceAll)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
