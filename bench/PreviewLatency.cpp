// After a keystroke in a manuscript (1 MB unless a size in KB is given): the time to render the
// document and push the fragment into the real preview page, and the time until the page's
// content holds it. Run under Xvfb:
//   scripts/run-gui-test build/bin/preview_latency [KB]

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <vector>

#include <gtkmm/application.h>
#include <gtkmm/window.h>
#include <webkit/webkit.h>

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

bool pageHas(WebKitWebView* view, const std::string& marker) {
    bool done = false;
    bool found = false;
    const std::string script = "document.getElementById('content').textContent.indexOf('" + marker + "') >= 0";
    webkit_web_view_evaluate_javascript(
        view, script.c_str(), -1, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            auto* state = static_cast<std::pair<bool*, bool*>*>(data);
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            *state->second = value && jsc_value_to_boolean(value);
            if (value) {
                g_object_unref(value);
            }
            *state->first = true;
        },
        new std::pair<bool*, bool*>(&done, &found));
    spin([&] { return done; });
    return found;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

} // namespace

int main(int argc, char** argv) {
    util::keepFreedMemory();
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
    PreviewPane pane(scheduler);
    window.set_child(pane.widget());
    window.present();

    PreviewInputs inputs;
    inputs.document = document;
    pane.coordinator().setInputs(inputs);
    scheduler.runAll();
    spin([&] { return pane.coordinator().pageReady() && !pane.coordinator().pendingHTML(); });
    spin([&] { return pageHas(pane.view(), "Chapter 1"); });

    std::vector<double> pushes;
    std::vector<double> shown;
    std::string text = document->text();
    for (int keystroke = 0; keystroke < 12; ++keystroke) {
        const std::string marker = "keystroke" + std::to_string(keystroke) + "x";
        text.insert(text.size() / 2, marker.substr(marker.size() - 1) + marker + " ");
        const auto start = Clock::now();
        document->editorDidChange(text);
        pane.coordinator().update(false);
        scheduler.runAll(); // the debounce has run out: render and push now
        const auto pushed = Clock::now();
        spin([&] { return pageHas(pane.view(), marker); });
        const auto onPage = Clock::now();
        pushes.push_back(ms(pushed - start));
        shown.push_back(ms(onPage - start));
        // Let the web process finish its layout before the next keystroke: on two cores it would
        // otherwise compete with the render being measured.
        const auto settle = Clock::now() + std::chrono::milliseconds(1500);
        spin([&] { return Clock::now() > settle; });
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
