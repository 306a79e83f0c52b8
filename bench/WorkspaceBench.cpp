// Loading a large manuscript tree, and the workspace's whole reaction to a change on disk.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "ManuscriptGenerator.h"
#include "settings/Settings.h"
#include "workspace/FileTreeLoader.h"
#include "workspace/Workspace.h"

namespace {

using namespace scrivlet;

// 10,000 files in 500 folders (25 parts of 20 chapters, 20 files each), made once.
const std::string& bigTree() {
    static const std::string root = [] {
        std::string path = (std::filesystem::temp_directory_path() / "scrivlet-bench-tree").string();
        std::filesystem::remove_all(path);
        const char* kinds[] = {".md", ".md", ".md", ".png", ".txt"};
        for (int part = 0; part < 25; ++part) {
            for (int chapter = 0; chapter < 20; ++chapter) {
                const auto folder =
                    std::filesystem::path(path) / ("Part " + std::to_string(part)) / ("Chapter " + std::to_string(chapter));
                std::filesystem::create_directories(folder);
                for (int file = 0; file < 20; ++file) {
                    std::ofstream(folder / ("Scene " + std::to_string(file) + kinds[file % 5])) << "text\n";
                }
            }
        }
        return path;
    }();
    return root;
}

void BM_loadTree(benchmark::State& state) {
    const std::string& root = bigTree();
    size_t files = 0;
    for (auto _ : state) {
        const auto tree = FileTreeLoader::load(root);
        files = allFiles(tree).size();
        benchmark::DoNotOptimize(tree);
    }
    state.counters["files"] = static_cast<double>(files);
}
BENCHMARK(BM_loadTree)->Unit(benchmark::kMillisecond);

class NoTimers final : public Scheduler {
public:
    TaskId schedule(double, std::function<void()>) override { return ++next_; }
    void cancel(TaskId) override {}
    double now() const override { return 0; }

private:
    TaskId next_ = 0;
};

void BM_fileSystemChanged(benchmark::State& state) {
    const std::string& root = bigTree();
    auto settings = Settings::open(true);
    settings->setFlag(Settings::Key::welcomeShown, true);
    NoTimers scheduler;
    auto workspace = Workspace::create(*settings, scheduler);
    workspace->openFolder(root);
    workspace->select(root + "/Part 3/Chapter 7/Scene 0.md");
    for (auto _ : state) {
        workspace->fileSystemChanged();
    }
    state.counters["files"] = static_cast<double>(workspace->allFiles().size());
}
BENCHMARK(BM_fileSystemChanged)->Unit(benchmark::kMillisecond);

// The sweep for temporary files left by interrupted saves, which opening a folder runs.
void BM_removeStaleTemporaries(benchmark::State& state) {
    const std::string& root = bigTree();
    for (auto _ : state) {
        benchmark::DoNotOptimize(FileSystem::removeStaleTemporaries(root));
    }
}
BENCHMARK(BM_removeStaleTemporaries)->Unit(benchmark::kMillisecond);

// One save of a 1 MB chapter, as the autosave runs it between two keystrokes: the outside-change
// check, the temporary file, flushing it to disk and the rename.
void BM_save1MB(benchmark::State& state) {
    const auto path = std::filesystem::temp_directory_path() / "scrivlet-bench-save.md";
    const std::string text = bench::generateManuscript(1 << 20);
    std::ofstream(path) << text;
    NoTimers scheduler;
    auto document = MarkdownDocument::load(path.string(), scheduler);
    int n = 0;
    for (auto _ : state) {
        document->editorDidChange(text + std::to_string(++n));
        document->save();
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_save1MB)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
