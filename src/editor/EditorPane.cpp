/*
 * Builds the editor's widget tree and connects its parts. A vertical box holds the notice, the
 * find bar and a toast overlay, which wraps the scrolled window, the clamp and the text view. The
 * parts work on one text system, and callbacks carry events between them: a loaded document
 * refreshes the notice, a scroll reaches the slash panel, and a message from that panel becomes a
 * toast.
 */
#include "editor/EditorPane.h"

#include <string>
#include <utility>

#include <adwaita.h>

namespace scrivlet {

EditorPane::EditorPane(Scheduler& scheduler)
    : coordinator_(text_, scheduler), scrollSync_(text_, scheduler),
      slashPanel_(view_, text_, coordinator_.slash(), scheduler) {
    // The clamp keeps the text in a column and gives the room on either side to the scroller,
    // so text tags never need to know the window's width.
    clamp_ = adw_clamp_scrollable_new();
    adw_clamp_scrollable_set_child(ADW_CLAMP_SCROLLABLE(clamp_), GTK_WIDGET(view_.gobj()));
    gtk_scrolled_window_set_child(scroller_.gobj(), clamp_);
    setColumnWidth(700);
    scroller_.set_hexpand(true);
    scroller_.set_vexpand(true);
    box_.set_size_request(280, -1);
    box_.add_css_class("scrivlet-content");
    noticeText_.set_wrap(true);
    noticeText_.set_xalign(0);
    noticeText_.add_css_class("scrivlet-banner");
    noticeText_.add_css_class("information");
    notice_.set_child(noticeText_);
    box_.append(notice_);
    coordinator_.signalLoaded().connect([this] { refreshNotice(); });
    box_.append(findBar_);
    toasts_ = adw_toast_overlay_new();
    adw_toast_overlay_set_child(ADW_TOAST_OVERLAY(toasts_), GTK_WIDGET(scroller_.gobj()));
    gtk_box_append(box_.gobj(), toasts_);
    slashPanel_.onExplain = [this](const std::string& message) {
        // A toast's title is markup; the message is plain text.
        gchar* escaped = g_markup_escape_text(message.c_str(), -1);
        adw_toast_overlay_add_toast(ADW_TOAST_OVERLAY(toasts_), adw_toast_new(escaped));
        // The toast keeps its own copy of the title.
        g_free(escaped);
    };
    // The menu sits beside the "/" it opened at, while that shows.
    scrollSync_.onScrolled = [this] { slashPanel_.textScrolled(); };
    addActions();
}

void EditorPane::refreshNotice() {
    // Without a notice the label is emptied and the revealer closed, so nothing stays from the
    // document shown before.
    const auto notice = coordinator_.hazardNotice();
    noticeText_.set_text(notice.value_or(""));
    notice_.set_reveal_child(notice.has_value());
}

void EditorPane::addActions() {
    const std::pair<const char*, const char*> wraps[] = {{"bold", "**"}, {"italic", "_"}, {"code", "`"}};
    for (const auto& [name, marker] : wraps) {
        // Each action owns a copy of its marker, since the loop's variables end with this method.
        actions_->add_action(name, [this, marker = std::string(marker)] { coordinator_.toggleWrap(marker); });
    }
    actions_->add_action("find", [this] { findBar_.open(false); });
    actions_->add_action("find-replace", [this] { findBar_.open(true); });
    actions_->add_action("find-next", [this] {
        // Closing the bar drops its matches, so there is something to step through only while it
        // is open.
        if (findBar_.isOpen()) {
            findBar_.next();
        }
    });
    actions_->add_action("find-previous", [this] {
        if (findBar_.isOpen()) {
            findBar_.previous();
        }
    });
}

void EditorPane::setColumnWidth(int pixels) {
    // The clamp measures the view with its side margins, so a column of 700 gets 700 + 2 *
    // sideMargin.
    const int size = pixels + 2 * EditorTextView::sideMargin;
    adw_clamp_scrollable_set_maximum_size(ADW_CLAMP_SCROLLABLE(clamp_), size);
    // With the threshold at the maximum, the view fills the available width right up to that size
    // instead of narrowing gradually before it.
    adw_clamp_scrollable_set_tightening_threshold(ADW_CLAMP_SCROLLABLE(clamp_), size);
}

} // namespace scrivlet
