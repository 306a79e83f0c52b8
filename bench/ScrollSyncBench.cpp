// Scroll synchronisation's own arithmetic on a 5 MB manuscript: the line position reported for
// the top of the editor, and the editor line found for a position the page reports, at the end
// of the text where counting lines from the start would cost most. Each step is what one scroll
// event costs the app beyond GTK's own layout query. A text with a paragraph separator among its
// line feeds takes the slower path, where lines are counted at line feeds.

#include <benchmark/benchmark.h>

#include <string>

#include "BenchSupport.h"
#include "ManuscriptGenerator.h"
#include "editor/EditorScrollSync.h"

namespace {

using namespace scrivlet;

constexpr size_t manuscriptBytes = 5 << 20;

// A text engine that reports its top line near the end of the text.
class ScrolledNearTheEnd final : public ScrollableText {
public:
    explicit ScrolledNearTheEnd(const std::string& text) : lines_(text) {}
    const LineTable& lines() const override { return lines_; }
    LineTable& editableLines() { return lines_; }
    std::optional<VisibleTop> visibleTop() const override { return VisibleTop{false, false, lines_.lineCount() - 40, 0.5}; }
    void scrollToLine(int64_t line, double) override { benchmark::DoNotOptimize(line); }
    void scrollToTop() override {}
    void scrollToEnd() override {}
    void setScrollListener(std::function<void()>) override {}

private:
    LineTable lines_;
};

std::string manuscript(bool withParagraphSeparator) {
    std::string text = bench::generateManuscript(manuscriptBytes);
    if (withParagraphSeparator) {
        text.insert(0, "A line ended by a paragraph separator\u2029");
    }
    return text;
}

void BM_topLineAtTheEnd(benchmark::State& state) {
    ScrolledNearTheEnd text(manuscript(state.range(0) != 0));
    bench::HeldScheduler scheduler;
    EditorScrollSync sync(text, scheduler);
    for (auto _ : state) {
        benchmark::DoNotOptimize(sync.topVisibleLine());
    }
    state.counters["lines"] = static_cast<double>(text.lines().lineCount());
}
BENCHMARK(BM_topLineAtTheEnd)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_scrollToLineAtTheEnd(benchmark::State& state) {
    ScrolledNearTheEnd text(manuscript(state.range(0) != 0));
    bench::HeldScheduler scheduler;
    EditorScrollSync sync(text, scheduler);
    const double line = static_cast<double>(text.lines().lineCount() - 40) + 0.5;
    for (auto _ : state) {
        sync.scrollTo(line);
    }
}
BENCHMARK(BM_scrollToLineAtTheEnd)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A keystroke before each step: with a paragraph separator in the text, the feed lines are
// worked out again once.
void BM_topLineAfterAKeystroke(benchmark::State& state) {
    ScrolledNearTheEnd text(manuscript(state.range(0) != 0));
    bench::HeldScheduler scheduler;
    EditorScrollSync sync(text, scheduler);
    LineTable& lines = text.editableLines();
    for (auto _ : state) {
        lines.replace(lines.length() / 2, 0, "x");
        benchmark::DoNotOptimize(sync.topVisibleLine());
    }
}
BENCHMARK(BM_topLineAfterAKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
