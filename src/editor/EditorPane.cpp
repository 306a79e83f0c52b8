#include "editor/EditorPane.h"

namespace scrivlet {

EditorPane::EditorPane(Scheduler& scheduler) : coordinator_(text_, scheduler) {
    scroller_.set_child(view_);
    scroller_.set_hexpand(true);
    scroller_.set_vexpand(true);
    scroller_.set_size_request(280, -1);
    scroller_.add_css_class("scrivlet-content");
}

} // namespace scrivlet
