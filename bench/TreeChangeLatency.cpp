// The main loop while a large manuscript folder changes on disk, in the real main window with the
// sidebar shown and a chapter open. Run under Xvfb:
//   scripts/run-gui-test build/bin/tree_change_latency [FILES] [ROUNDS] [inline]
// FILES Markdown files (50,000 unless given) in folders of 500. Each round another program adds
// a file and rewrites ten, as a sync tool would; the watcher reports the batch 0.4 s later. From
// the first change until the tree holds the new file and the loop has been idle for 0.3 s, every
// pass of the main loop is timed: the longest is the round's hold. With "inline" the tree is read
// on the main thread, for comparison.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <adwaita.h>
#include <gtkmm/application.h>

#include "BenchSupport.h"
#include "app/ThemeStyle.h"
#include "appearance/FontRegistration.h"
#include "window/MainWindow.h"
#include "workspace/TreeWorker.h"

using namespace scrivlet;
using bench::Clock;
using bench::ms;

namespace {

struct Holds {
    double longest = 0;
    int passes = 0;
};

// Runs the main loop until `done` has held for `quietMs` without anything to dispatch, timing
// each pass that dispatched something.
template <typename Done> Holds runUntil(Done done, int quietMs) {
    Holds holds;
    auto quietSince = Clock::now();
    while (true) {
        const auto start = Clock::now();
        if (g_main_context_iteration(nullptr, FALSE)) {
            const auto end = Clock::now();
            holds.longest = std::max(holds.longest, ms(end - start));
            ++holds.passes;
            quietSince = end;
            continue;
        }
        if (done() && ms(Clock::now() - quietSince) >= quietMs) {
            return holds;
        }
        g_usleep(500);
    }
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::atoi(argv[1]) : 50000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    const bool readInline = argc > 3 && std::string(argv[3]) == "inline";
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    auto app = Gtk::Application::create("org.scrivlet.TreeChangeLatency", Gio::Application::Flags::NON_UNIQUE);
    adw_init();
    registerPackagedFonts();

    const std::filesystem::path root = std::filesystem::temp_directory_path() / "scrivlet-tree-change";
    std::filesystem::remove_all(root);
    for (int i = 0; i < files; ++i) {
        const auto folder = root / ("Part " + std::to_string(i / 500));
        if (i % 500 == 0) {
            std::filesystem::create_directories(folder);
        }
        std::ofstream(folder / ("Scene " + std::to_string(i % 500) + ".md")) << "Text.\n";
    }

    auto settings = Settings::open(true);
    settings->setFlag(Settings::Key::welcomeShown, true);
    ThemeStyle style(*settings);
    GLibScheduler scheduler;
    std::shared_ptr<TreeWorker> worker;
    if (readInline) {
        worker = std::make_shared<InlineTreeWorker>();
    } else {
        worker = std::make_shared<ThreadTreeWorker>();
    }
    auto workspace = Workspace::create(*settings, scheduler, worker);
    MainWindow window(workspace, *settings, scheduler);
    window.present();
    const auto openStart = Clock::now();
    workspace->openFolder(root.string());
    workspace->select((root / "Part 0/Scene 1.md").string());
    const Holds opened = runUntil([] { return true; }, 300);
    std::printf("%d files in %d folders; opening the folder: %.1f ms, then the longest hold %.1f ms\n",
                static_cast<int>(workspace->allFiles().size()), (files + 499) / 500, ms(Clock::now() - openStart) - 300,
                opened.longest);

    std::vector<double> longest;
    for (int round = 0; round < rounds; ++round) {
        const auto added = root / ("Part 3/Added " + std::to_string(round) + ".md");
        std::ofstream(added) << "New.\n";
        for (int i = 0; i < 10; ++i) {
            std::ofstream(root / ("Part 7/Scene " + std::to_string(i) + ".md")) << "Rewritten " << round << ".\n";
        }
        const std::string path = added.string();
        const Holds holds = runUntil(
            [&] {
                const auto all = workspace->allFiles();
                return std::any_of(all.begin(), all.end(), [&](const FileNode& node) { return node.path == path; });
            },
            300);
        std::printf("round %d: longest main-loop hold %.1f ms (%d passes)\n", round + 1, holds.longest, holds.passes);
        longest.push_back(holds.longest);
    }
    std::printf("longest hold per batch: median %.1f ms, worst %.1f ms\n", median(longest),
                *std::max_element(longest.begin(), longest.end()));
    window.close();
    std::filesystem::remove_all(root);
    return 0;
}
