// Spell checking on a 1 MB manuscript with the real dictionary: loading the dictionary, checking
// every line the way the editor does it, in slices, and a keystroke's share. "longestSliceMs" is
// the longest the main loop is held at a time, which must stay within 20 ms.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <string>
#include <utility>

#include "ManuscriptGenerator.h"
#include "editor/EnchantSpellChecker.h"
#include "editor/SpellModel.h"
#include "support/ManualScheduler.h"
#include "support/MemoryStyledText.h"

namespace {

using namespace scrivlet;
using test::MemoryStyledText;

constexpr size_t megabyte = 1 << 20;

// Runs scheduled tasks back to back, on the real clock, and times each one.
class StopwatchScheduler final : public Scheduler {
public:
    TaskId schedule(double, std::function<void()> task) override {
        tasks_.emplace_back(next_, std::move(task));
        return next_++;
    }
    void cancel(TaskId id) override {
        std::erase_if(tasks_, [id](const auto& task) { return task.first == id; });
    }
    double now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    void runAll() {
        while (!tasks_.empty()) {
            auto task = std::move(tasks_.front().second);
            tasks_.pop_front();
            const double start = now();
            task();
            longest = std::max(longest, now() - start);
            ++ran;
        }
    }

    double longest = 0;
    int64_t ran = 0;

private:
    std::deque<std::pair<TaskId, std::function<void()>>> tasks_;
    TaskId next_ = 1;
};

void BM_loadDictionary(benchmark::State& state) {
    for (auto _ : state) {
        EnchantSpellChecker checker;
        benchmark::DoNotOptimize(checker.available());
    }
}
BENCHMARK(BM_loadDictionary)->Unit(benchmark::kMillisecond);

// Every line checked from scratch (a document opened), the words' verdicts not yet known.
void checkAll(benchmark::State& state, const std::string& text) {
    MemoryStyledText storage(text);
    EnchantSpellChecker checker("en_US");
    if (!checker.available()) {
        state.SkipWithError("no English dictionary is installed");
        return;
    }
    double longest = 0;
    int64_t slices = 0;
    int64_t misspeltLines = 0;
    for (auto _ : state) {
        StopwatchScheduler scheduler;
        misspeltLines = 0;
        SpellModel spell(storage, scheduler, [&](int64_t, const std::vector<TextRange>& misspelt) {
            misspeltLines += misspelt.empty() ? 0 : 1;
        });
        spell.setChecker(&checker);
        spell.visibleLines(0, 60);
        spell.setEnabled(true);
        scheduler.runAll();
        longest = std::max(longest, scheduler.longest);
        slices = scheduler.ran;
    }
    state.counters["lines"] = static_cast<double>(storage.lineCount());
    state.counters["slices"] = static_cast<double>(slices);
    state.counters["misspeltLines"] = static_cast<double>(misspeltLines);
    state.counters["longestSliceMs"] = longest * 1000;
}

void BM_checkManuscript(benchmark::State& state) { checkAll(state, bench::generateManuscript(megabyte)); }
BENCHMARK(BM_checkManuscript)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same text as one paragraph of a single line: the longest slice is that line's.
void BM_checkOneLineManuscript(benchmark::State& state) {
    std::string text = bench::generateManuscript(megabyte);
    std::replace(text.begin(), text.end(), '\n', ' ');
    checkAll(state, text);
}
BENCHMARK(BM_checkOneLineManuscript)->Unit(benchmark::kMillisecond)->Iterations(3);

// What one keystroke costs the coordinator: moving what it knows of the lines (nothing is checked
// during a keystroke). The text itself is not changed: the edit names a line and its neighbours,
// which costs the coordinator the same as a keystroke on that line.
void BM_keystroke(benchmark::State& state) {
    MemoryStyledText storage(bench::generateManuscript(megabyte));
    EnchantSpellChecker checker("en_US");
    test::ManualScheduler scheduler;
    SpellModel spell(storage, scheduler, [](int64_t, const std::vector<TextRange>&) {});
    spell.setChecker(&checker);
    spell.setEnabled(true);
    while (spell.pending()) {
        scheduler.advance(SpellModel::typingPause);
    }
    const LineTable::Edit edit{storage.lineCount() / 2 - 1, 3, 3};
    for (auto _ : state) {
        spell.textDidChange(edit);
    }
}
BENCHMARK(BM_keystroke)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
