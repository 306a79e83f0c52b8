// After a keystroke in a manuscript (1 MB unless a size in KB is given): the time from the end of
// the debounce until the real preview page has taken the update and laid it out, and the page's
// own work for it; then the app's work per editor scroll frame for scroll synchronisation, and
// the longest wait of the main loop while a 500,000-character line of mixed markup is rendered.
// The engine is loaded as the application loads it. Run under Xvfb:
//   scripts/run-gui-test build/bin/preview_latency [KB]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtkmm/application.h>
#include <gtkmm/window.h>

#include "BenchSupport.h"
#include "ManuscriptGenerator.h"
#include "editor/EditorPane.h"
#include "preview/PreviewPane.h"
#include "rendering/MarkdownRenderer.h"
#include "util/Allocator.h"

using namespace scrivlet;
using bench::Clock;
using bench::ms;

namespace {

// The main loop's scheduler for the preview's short delays (the render and its debounce), as in
// the app; the autosave's longer delay is put off for an hour, so no disk write lands inside a
// measurement.
class BenchScheduler final : public Scheduler {
public:
    TaskId schedule(double seconds, std::function<void()> task) override {
        return inner_.schedule(seconds < 1.0 ? seconds : 3600.0, std::move(task));
    }
    void cancel(TaskId id) override { inner_.cancel(id); }
    double now() const override { return inner_.now(); }

private:
    GLibScheduler inner_;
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

// CPU time of the web processes' threads so far, in milliseconds (the scheduler's own count, to
// the nanosecond, where the clock ticks of /proc/PID/stat come in steps of 10 ms).
double webProcessCpuMs() {
    double total = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        if (!std::getline(comm, name) || !name.starts_with("WebKitWebProces")) {
            continue;
        }
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator(entry.path() / "task", error)) {
            std::ifstream schedstat(task.path() / "schedstat");
            double nanoseconds = 0;
            if (schedstat >> nanoseconds) {
                total += nanoseconds / 1e6;
            }
        }
    }
    return total;
}

void pause(int milliseconds) {
    const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
    spin([&] { return Clock::now() > until; });
}

// Waits until the web process has finished laying out and painting the last push: it uses less
// than a millisecond of CPU time in half a second.
void waitForQuietWebProcess() {
    double last = -1;
    while (true) {
        pause(500);
        const double now = webProcessCpuMs();
        if (last >= 0 && now - last < 1.0) {
            return;
        }
        last = now;
    }
}

// Runs a script in the page and gives its result.
std::string eval(EngineView& view, const std::string& script) {
    bool done = false;
    std::string text;
    view.evaluateScript(script, [&](std::optional<std::string> result) {
        text = result.value_or("");
        done = true;
    });
    spin([&] { return done; });
    return text;
}

double wallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The longest lateness of a timer that should fire every 2 ms: how long the main loop was held.
class StallWatch final {
public:
    StallWatch() {
        last_ = Clock::now();
        source_ = g_timeout_add(
            2,
            +[](gpointer self) -> gboolean {
                auto* watch = static_cast<StallWatch*>(self);
                const auto now = Clock::now();
                watch->longest_ = std::max(watch->longest_, ms(now - watch->last_) - 2);
                watch->last_ = now;
                return G_SOURCE_CONTINUE;
            },
            this);
    }
    ~StallWatch() { g_source_remove(source_); }
    double longest() const { return longest_; }

private:
    guint source_;
    Clock::time_point last_;
    double longest_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    util::keepFreedMemory();
    WebEngine::prepareLoading();
    auto app = Gtk::Application::create("org.scrivlet.PreviewLatency", Gio::Application::Flags::NON_UNIQUE);
    const size_t kilobytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
    const std::string folder = g_get_tmp_dir() + std::string("/scrivlet-latency");
    g_mkdir_with_parents(folder.c_str(), 0755);
    const std::string path = folder + "/book.md";
    std::ofstream(path) << bench::generateManuscript(kilobytes << 10);

    BenchScheduler scheduler;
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
    spin([&] { return pane.coordinator().pageReady() && !pane.coordinator().pendingHTML(); });
    spin([&] { return pageHas(pane.engineView(), "Chapter 1"); });

    // The page notes when an update has been applied and laid out, and how long each took.
    eval(pane.engineView(),
         "(function () { var update = window.__update; window.__update = function (ops) {"
         " var t0 = performance.now(); update(ops); var t1 = performance.now();"
         " document.body.offsetHeight; var t2 = performance.now();"
         " window.__script = t1 - t0; window.__layout = t2 - t1; window.__doneAt = Date.now(); }; return 0; })()");

    std::vector<double> updated;
    std::vector<double> pageWork;
    std::vector<double> scriptWork;
    std::vector<double> webTicks;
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
        eval(pane.engineView(), "window.__doneAt = 0");
        const double cpuBefore = webProcessCpuMs();
        double start = 0;
        for (size_t typed = 0; typed < marker.size(); ++typed) {
            text.insert(at + typed, 1, marker[typed]);
            document->editorDidChange(text);
            pane.coordinator().update(false);
            start = wallMs() + PreviewModel::renderDelay * 1000; // when the debounce runs out
            if (typed + 1 < marker.size()) {
                pause(120);
            }
        }
        // Nothing asks the page anything until it is quiet again, so the web process's time is
        // its own work for the word: the update, its layout and its painting.
        waitForQuietWebProcess();
        webTicks.push_back(webProcessCpuMs() - cpuBefore);
        if (eval(pane.engineView(), "window.__doneAt") == "0") {
            std::fprintf(stderr, "preview_latency: the page took no update for %s\n", marker.c_str());
            return 1;
        }
        updated.push_back(std::stod(eval(pane.engineView(), "window.__doneAt")) - start);
        pageWork.push_back(std::stod(eval(pane.engineView(), "window.__script + window.__layout")));
        scriptWork.push_back(std::stod(eval(pane.engineView(), "window.__script")));
        if (!pageHas(pane.engineView(), marker)) {
            std::fprintf(stderr, "preview_latency: the page lacks %s\n", marker.c_str());
            return 1;
        }
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    auto largest = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    std::printf("manuscript: %zu bytes\n", text.size());
    std::printf("end of the debounce until the page has taken the word and laid it out (median of %zu): %.1f ms "
                "(max %.1f)\n",
                updated.size(), median(updated), largest(updated));
    std::printf("the page's work for it, script + layout (median): %.1f ms (max %.1f), of which script %.1f ms\n",
                median(pageWork), largest(pageWork), median(scriptWork));
    std::printf("web process CPU time per word, painting included (median): %.1f ms (max %.1f)\n", median(webTicks),
                largest(webTicks));

    // Scroll synchronisation: the editor beside the page, scrolled a little each frame.
    GLibScheduler clock;
    EditorPane editor(clock);
    Gtk::Window editorWindow;
    editorWindow.set_default_size(700, 800);
    editorWindow.set_child(editor.widget());
    editorWindow.present();
    editor.coordinator().update(document, EditorConfig{});
    auto bridge = std::make_shared<ScrollBridge>();
    pane.coordinator().setScrollBridge(bridge);
    editor.scrollSync().setBridge(bridge);
    pause(2000);
    eval(pane.engineView(), "(function () { var sync = window.__syncLine; window.__syncCalls = 0;"
                            " window.__syncLine = function (l) { window.__syncCalls++; sync(l); }; return 0; })()");
    // The handler's own cost is what the app adds to a scroll frame: the top line and the call.
    std::vector<double> syncCosts;
    bridge->onEditorScroll = [&, inner = bridge->onEditorScroll](double line) {
        const auto start = Clock::now();
        inner(line);
        syncCosts.push_back(ms(Clock::now() - start));
    };
    auto adjustment = editor.textView().get_vadjustment();
    int frames = 0;
    std::vector<double> topLineCosts;
    for (int step = 0; step < 120; ++step) {
        const auto start = Clock::now();
        adjustment->set_value(adjustment->get_value() + 150);
        topLineCosts.push_back(ms(Clock::now() - start));
        ++frames;
        pause(17);
    }
    pause(500);
    const int calls = std::stoi(eval(pane.engineView(), "window.__syncCalls"));
    std::printf("scroll sync: %d editor scroll frames, %d page calls; app side per frame (scroll handling, "
                "top line and page call): median %.2f ms, max %.2f ms; the call alone: median %.3f ms\n",
                frames, calls, median(topLineCosts), largest(topLineCosts), median(syncCosts));
    editorWindow.close();

    // A long line of mixed markup pasted at the end: the main loop while the preview catches up.
    std::string line;
    while (line.size() < 500000) {
        line += "**bold _it [link](http://x.y) `code` ==mark== [TODO: n] ";
    }
    text += "\n\n" + line + "\n";
    StallWatch stalls;
    std::vector<double> keyCosts;
    document->editorDidChange(text);
    pane.coordinator().update(false);
    // Keys typed every 50 ms while the render runs on the worker.
    const auto until = Clock::now() + std::chrono::seconds(4);
    while (Clock::now() < until) {
        const auto start = Clock::now();
        text += "k";
        document->editorDidChange(text);
        pane.coordinator().update(false);
        keyCosts.push_back(ms(Clock::now() - start));
        pause(50);
    }
    eval(pane.engineView(), "window.__doneAt = 0");
    spin([&] { return eval(pane.engineView(), "window.__doneAt") != "0"; });
    std::printf("long line pasted: %zu keys typed meanwhile, each handled in at most %.2f ms; longest main-loop "
                "wait until the page had it: %.1f ms\n",
                keyCosts.size(), largest(keyCosts), stalls.longest());
    return 0;
}
