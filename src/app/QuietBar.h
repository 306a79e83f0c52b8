#pragma once

#include <gtkmm/box.h>

#include "app/QuietBarModel.h"

typedef struct _AdwAnimation AdwAnimation;

namespace scrivlet {

// The one-line status bar under the editor. Its items come from the model; it fades out while
// the writer types and back in when the pointer moves (the chrome state decides when).
class QuietBar final : public Gtk::Box {
  public:
    QuietBar(QuietBarModel& model, ChromeState& chrome);
    ~QuietBar() override;

    // The notes item asks the window to jump to the next writer's note.
    std::function<void()> jumpToNextNote;

  private:
    void rebuild();
    void fade();
    void show(Gtk::Widget& widget, const QuietBarModel::Item& item);

    QuietBarModel& model_;
    ChromeState& chrome_;
    AdwAnimation* animation_ = nullptr;
    sigc::connection modelChanges_;
    sigc::connection visibility_;
    std::vector<QuietBarModel::Item> shown_;
    // The item widgets, in the order of `shown_`.
    std::vector<Gtk::Widget*> widgets_;
};

} // namespace scrivlet
