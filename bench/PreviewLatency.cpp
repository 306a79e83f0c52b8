// After a keystroke in a manuscript (1 MB unless a size in KB is given): the time to render the
// document and push the fragment into the real preview page, and the time until the page's
// content holds it. The engine is loaded as the application loads it. Run under Xvfb:
//   scripts/run-gui-test build/bin/preview_latency [KB]

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <gtkmm/application.h>
#include <gtkmm/window.h>

#include "ManuscriptGenerator.h"
#include "preview/PreviewPane.h"
#include "rendering/MarkdownRenderer.h"
#include "util/Allocator.h"

using namespace scrivlet;
using Clock = std::chrono::steady_clock;

namespace {

// A scheduler whose short delays (the render debounce) run when the measurement says so; the
// autosave's longer delay never comes, so no disk write lands inside a measurement.
class StepScheduler final : public Scheduler {
public:
    TaskId schedule(double seconds, std::function<void()> task) override {
        ++next_;
        if (seconds < 1.0) {
            tasks_.emplace_back(next_, std::move(task));
        }
        return next_;
    }
    void cancel(TaskId id) override {
        std::erase_if(tasks_, [id](const auto& t) { return t.first == id; });
    }
    double now() const override { return 0; }
    void runAll() {
        auto tasks = std::move(tasks_);
        tasks_.clear();
        for (auto& [id, task] : tasks) {
            task();
        }
    }

private:
    TaskId next_ = 0;
    std::vector<std::pair<TaskId, std::function<void()>>> tasks_;
};

bool spin(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(500);
    }
    return true;
}

bool pageHas(EngineView& view, const std::string& marker) {
    bool done = false;
    bool found = false;
    const std::string script = "document.getElementById('content').textContent.indexOf('" + marker + "') >= 0";
    view.evaluateScript(script, [&](std::optional<std::string> result) {
        found = result == "true";
        done = true;
    });
    spin([&] { return done; });
    return found;
}

// CPU time of the web processes so far, in clock ticks.
long webProcessTicks() {
    long ticks = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        if (!std::getline(comm, name) || !name.starts_with("WebKitWebProces")) {
            continue;
        }
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // Fields after the command's closing parenthesis; user and system time are the 12th and 13th.
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string field;
        for (int i = 1; i <= 13 && fields >> field; ++i) {
            if (i >= 12) {
                ticks += std::stol(field);
            }
        }
    }
    return ticks;
}

void pause(int milliseconds) {
    const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
    spin([&] { return Clock::now() > until; });
}

// Waits until the web process has finished laying out and painting the last push: its CPU time
// stays the same for half a second.
void waitForQuietWebProcess() {
    long last = -1;
    while (true) {
        pause(500);
        const long now = webProcessTicks();
        if (now == last) {
            return;
        }
        last = now;
    }
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

} // namespace

int main(int argc, char** argv) {
    util::keepFreedMemory();
    WebEngine::preload();
    auto app = Gtk::Application::create("org.scrivlet.PreviewLatency", Gio::Application::Flags::NON_UNIQUE);
    const size_t kilobytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
    const std::string folder = g_get_tmp_dir() + std::string("/scrivlet-latency");
    g_mkdir_with_parents(folder.c_str(), 0755);
    const std::string path = folder + "/book.md";
    std::ofstream(path) << bench::generateManuscript(kilobytes << 10);

    StepScheduler scheduler;
    auto document = MarkdownDocument::load(path, scheduler);
    Gtk::Window window;
    window.set_default_size(1000, 800);
    WebEngine* engine = WebEngine::shared();
    if (!engine) {
        std::fprintf(stderr, "preview_latency: %s\n", WebEngine::loadError().c_str());
        return 1;
    }
    PreviewPane pane(*engine, scheduler);
    window.set_child(pane.widget());
    window.present();

    PreviewInputs inputs;
    inputs.document = document;
    pane.coordinator().setInputs(inputs);
    scheduler.runAll();
    spin([&] { return pane.coordinator().pageReady() && !pane.coordinator().pendingHTML(); });
    spin([&] { return pageHas(pane.engineView(), "Chapter 1"); });

    std::vector<double> pushes;
    std::vector<double> shown;
    std::string text = document->text();
    for (int round = 0; round < 12; ++round) {
        // A writer types a word after the page has settled (on two cores the web process's layout
        // of the previous push would otherwise compete with the render being measured): one
        // keystroke a letter, 120 ms apart, each handed to the document and the pane, which
        // reschedule the render. Then the 0.15 s pause the debounce waits for.
        waitForQuietWebProcess();
        const std::string marker = "typed" + std::to_string(round) + "x";
        const size_t at = text.size() / 2;
        text.insert(at, " ");
        for (size_t typed = 0; typed < marker.size(); ++typed) {
            text.insert(at + typed, 1, marker[typed]);
            document->editorDidChange(text);
            pane.coordinator().update(false);
            pause(typed + 1 < marker.size() ? 120 : 150);
        }
        const auto start = Clock::now();
        scheduler.runAll(); // the debounce has run out: render and push now
        const auto pushed = Clock::now();
        spin([&] { return pageHas(pane.engineView(), marker); });
        const auto onPage = Clock::now();
        pushes.push_back(ms(pushed - start));
        shown.push_back(ms(onPage - start));
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("manuscript: %zu bytes\n", text.size());
    std::printf("render + push (median of %zu): %.1f ms (min %.1f, max %.1f)\n", pushes.size(), median(pushes),
                *std::min_element(pushes.begin(), pushes.end()), *std::max_element(pushes.begin(), pushes.end()));
    std::printf("until the page holds it (median): %.1f ms\n", median(shown));
    return 0;
}
