#include "window/RecoveryBar.h"

#include "window/WindowText.h"

namespace scrivlet {

RecoveryBar::RecoveryBar(std::shared_ptr<Workspace> workspace) : workspace_(std::move(workspace)) {
    // A long file name wraps, between characters where it must, so the buttons stay in reach.
    text_.set_wrap(true);
    text_.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    // A hyphen at such a break would read as part of the name.
    Pango::AttrList noHyphens;
    auto hyphens = Pango::Attribute::create_attr_insert_hyphens(false);
    noHyphens.insert(hyphens);
    text_.set_attributes(noHyphens);
    text_.set_xalign(0);
    text_.set_hexpand(true);
    discard_.set_valign(Gtk::Align::CENTER);
    discard_.set_action_name("app.discard-recovered");
    open_.set_valign(Gtk::Align::CENTER);
    open_.add_css_class("suggested-action");
    open_.set_action_name("app.open-recovered");
    box_.add_css_class("scrivlet-banner");
    box_.add_css_class("information");
    box_.append(text_);
    box_.append(discard_);
    box_.append(open_);
    set_child(box_);
    set_transition_type(Gtk::RevealerTransitionType::SLIDE_DOWN);
    connections_ += workspace_->signalRecoveredChanged().connect([this] { refresh(); });
    refresh();
}

void RecoveryBar::refresh() {
    const auto offer = WindowText::recoveryOffer(*workspace_);
    set_reveal_child(offer.has_value());
    if (offer) {
        text_.set_text(*offer);
    }
}

} // namespace scrivlet
