// The editor styler on a 1 MB manuscript: styling every line (a new text or a configuration
// change), one keystroke's share of the styling, and single pathological lines whose matching
// work is bounded (compare them with the ordinary line: they must stay within milliseconds).

#include <benchmark/benchmark.h>

#include <string>

#include "ManuscriptGenerator.h"
#include "editor/MarkdownStyler.h"
#include "support/MemoryStyledText.h"

namespace {

using namespace scrivlet;
using test::MemoryStyledText;

constexpr size_t megabyte = 1 << 20;

MarkdownStyler hidingStyler() {
    MarkdownStyler styler;
    EditorConfig config;
    config.hideSyntax = true;
    styler.setConfig(config);
    return styler;
}

void BM_styleAllLines(benchmark::State& state) {
    MemoryStyledText storage(bench::generateManuscript(megabyte));
    MarkdownStyler styler = hidingStyler();
    styler.updateCodeBlocks(storage);
    for (auto _ : state) {
        styler.style(storage, 0, storage.lineCount(), {0, 0});
    }
    state.counters["lines"] = static_cast<double>(storage.lineCount());
    state.counters["codeBlocks"] = static_cast<double>(styler.codeBlocks().size());
}
BENCHMARK(BM_styleAllLines)->Unit(benchmark::kMillisecond);

void BM_readCodeBlocks(benchmark::State& state) {
    MemoryStyledText storage(bench::generateManuscript(megabyte));
    MarkdownStyler styler;
    for (auto _ : state) {
        benchmark::DoNotOptimize(styler.updateCodeBlocks(storage));
    }
}
BENCHMARK(BM_readCodeBlocks)->Unit(benchmark::kMillisecond);

// What the styler does for one keystroke in the middle of the text: mend the code blocks for the
// edited line, then restyle it and its neighbours (the caret's line shows its syntax). The text
// itself is not changed: the edit replaces the line by itself, which costs the styler the same.
void BM_keystroke(benchmark::State& state) {
    MemoryStyledText storage(bench::generateManuscript(megabyte));
    MarkdownStyler styler = hidingStyler();
    styler.updateCodeBlocks(storage);
    // A prose line in the middle.
    int64_t line = storage.lineCount() / 2;
    while (storage.lineLength(line) < 80) {
        ++line;
    }
    const TextRange caret{storage.lineStart(line) + 40, 0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(styler.updateCodeBlocks(storage, line, 1, 1));
        styler.style(storage, line - 1, line + 2, caret);
    }
}
BENCHMARK(BM_keystroke)->Unit(benchmark::kMicrosecond);

// The code-block mend of a keystroke alone.
void BM_mendCodeBlocks(benchmark::State& state) {
    MemoryStyledText storage(bench::generateManuscript(megabyte));
    MarkdownStyler styler;
    styler.updateCodeBlocks(storage);
    const int64_t line = storage.lineCount() / 2;
    for (auto _ : state) {
        benchmark::DoNotOptimize(styler.updateCodeBlocks(storage, line, 1, 1));
    }
}
BENCHMARK(BM_mendCodeBlocks)->Unit(benchmark::kMicrosecond);

void BM_ordinaryLine(benchmark::State& state) {
    const MarkdownStyler styler = hidingStyler();
    const std::string line = "She kept a *logbook* in which she wrote the weather, the ships and, on the back "
                             "pages, [the things](notes.md) she would never say.";
    for (auto _ : state) {
        benchmark::DoNotOptimize(styler.styleLine(line, false, true));
    }
    state.counters["chars"] = static_cast<double>(line.size());
}
BENCHMARK(BM_ordinaryLine)->Unit(benchmark::kMicrosecond);

std::string repeated(std::string_view piece, size_t length) {
    std::string out;
    while (out.size() < length) {
        out += piece;
    }
    return out;
}

// 100,000-character lines of openers that never close, which an unbounded search takes seconds
// or more on.
void BM_pathologicalLine(benchmark::State& state) {
    const std::string lines[] = {
        std::string(100000, '`'),
        repeated("**a ", 100000),
        repeated("<!-- a ", 100000),
        repeated("[A: ", 100000),
        repeated("_a ~~b ==c `d [e]( *f ***g ", 100000),
    };
    const char* names[] = {"backticks", "bold openers", "comment openers", "note openers", "mixed openers"};
    const auto which = static_cast<size_t>(state.range(0));
    const MarkdownStyler styler = hidingStyler();
    for (auto _ : state) {
        benchmark::DoNotOptimize(styler.styleLine(lines[which], false, true));
    }
    state.SetLabel(names[which]);
}
BENCHMARK(BM_pathologicalLine)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
