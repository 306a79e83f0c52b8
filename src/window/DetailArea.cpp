#include "window/DetailArea.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include <gdkmm/texture.h>
#include <gtkmm/togglebutton.h>
#include <sys/resource.h>

#include "appearance/EditorConfig.h"
#include "util/Allocator.h"
#include "util/FileText.h"
#include "util/Paths.h"
#include "widgets/UiFile.h"
#include "window/WindowText.h"
#include "workspace/FileKind.h"

namespace scrivlet {

DetailArea::DetailArea(std::shared_ptr<Workspace> workspace, std::shared_ptr<BookWatch> book, Settings& settings,
                       Scheduler& scheduler, ChromeModel& chrome)
    : Gtk::Box(Gtk::Orientation::VERTICAL), workspace_(std::move(workspace)), bookWatch_(std::move(book)),
      settings_(settings), scheduler_(scheduler), chrome_(chrome), barModel_(settings, chrome, scheduler),
      bar_(barModel_, chrome), recoveryBar_(workspace_) {
    add_css_class("scrivlet-content");
    signal_map().connect([this] {
        if (std::exchange(focusEditorOnMap_, false) && editor_) {
            editor_->textView().grab_focus();
        }
    });
    set_hexpand(true);
    set_vexpand(true);

    auto emptyState = UiFile::load("EmptyState.ui");
    empty_ = emptyState->get_widget<Gtk::Box>("empty");
    emptyText_ = emptyState->get_widget<Gtk::Label>("text");
    emptyIcon_ = emptyState->get_widget<Gtk::Image>("icon");
    // The theme has no bitmap of the icon at 34 px: drawing it loads the SVG renderer (6.5 MB),
    // which the window needs for nothing else. GTK loads it even while the page is hidden, so
    // the icon is named only once the page shows.
    empty_->signal_map().connect([this] { emptyIcon_->set_from_icon_name("document-edit-symbolic"); });
    openFolder_ = emptyState->get_widget<Gtk::Button>("open-folder");

    // Fitted into the space, never larger than the picture itself, corners rounded.
    picture_.set_can_shrink(true);
    gtk_picture_set_content_fit(picture_.gobj(), GTK_CONTENT_FIT_SCALE_DOWN);
    picture_.set_vexpand(true);
    picture_.set_halign(Gtk::Align::CENTER);
    picture_.set_valign(Gtk::Align::CENTER);
    picture_.set_overflow(Gtk::Overflow::HIDDEN);
    picture_.add_css_class("scrivlet-picture");
    imageInfo_.add_css_class("caption");
    imageInfo_.add_css_class("dim-label");
    imageBox_.set_margin(32);
    imageBox_.append(picture_);
    imageBox_.append(imageInfo_);

    // The scope of the preview: the open chapter, or the whole book with the chapter in it.
    scopeSwitch_.add_css_class("linked");
    scopeSwitch_.add_css_class("osd");
    scopeSwitch_.set_halign(Gtk::Align::END);
    scopeSwitch_.set_valign(Gtk::Align::START);
    scopeSwitch_.set_margin(8);
    for (const auto& [label, scope, tip] : {std::tuple{"Chapter", "chapter", "Preview the open chapter"},
                                            std::tuple{"Book", "book", "Preview the whole book, every chapter in order"}}) {
        auto* button = Gtk::make_managed<Gtk::ToggleButton>(label);
        button->set_action_name("app.preview-scope");
        button->set_action_target_value(Glib::Variant<Glib::ustring>::create(scope));
        button->set_tooltip_text(tip);
        button->set_focus_on_click(false);
        scopeSwitch_.append(*button);
    }
    previewFrame_.add_overlay(scopeSwitch_);
    previewFrame_.set_size_request(280, -1);

    split_.set_shrink_start_child(false);
    split_.set_shrink_end_child(false);
    split_.set_wide_handle(false);

    // A long file name wraps, between characters where it must, so the button stays in reach.
    bannerText_.set_wrap(true);
    bannerText_.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    // A hyphen at such a break would read as part of the name.
    Pango::AttrList noHyphens;
    auto hyphens = Pango::Attribute::create_attr_insert_hyphens(false);
    noHyphens.insert(hyphens);
    bannerText_.set_attributes(noHyphens);
    bannerText_.set_xalign(0);
    bannerText_.set_hexpand(true);
    bannerAction_.set_valign(Gtk::Align::CENTER);
    bannerClose_.set_icon_name("window-close-symbolic");
    bannerClose_.set_tooltip_text("Dismiss");
    bannerClose_.set_valign(Gtk::Align::CENTER);
    bannerClose_.add_css_class("flat");
    bannerClose_.set_action_name("win.dismiss-banner");
    bannerBox_.add_css_class("scrivlet-banner");
    bannerBox_.append(bannerText_);
    bannerBox_.append(bannerAction_);
    bannerBox_.append(bannerClose_);
    banner_.set_child(bannerBox_);
    banner_.set_transition_type(Gtk::RevealerTransitionType::SLIDE_DOWN);
    append(banner_);
    append(recoveryBar_);

    stack_.add(*empty_, "empty");
    stack_.add(imageBox_, "image");
    stack_.add(split_, "document");
    stack_.set_vexpand(true);
    append(stack_);
    bar_.jumpToNextNote = [this] { activate_action("win.next-note"); };
    barClip_.set_policy(Gtk::PolicyType::EXTERNAL, Gtk::PolicyType::NEVER);
    barClip_.set_propagate_natural_height(true);
    barClip_.set_child(bar_);
    append(barClip_);
    connections_ += settings_.signalChanged(Settings::Key::showStatusBar).connect([this] { refreshBar(); });

    for (auto* signal :
         {&workspace_->signalRootChanged(), &workspace_->signalShownChanged(), &workspace_->signalDocumentStateChanged()}) {
        connections_ += signal->connect([this] { refresh(); });
    }
    connections_ += bookWatch_->signalChanged().connect([this] { bookChanged(); });
    // Every setting the panes are built from takes effect at once: the lists stand beside the
    // functions that read them; the view mode, which picks the panes, is read here.
    auto follow = [this](Settings::Key key) {
        connections_ += settings_.signalChanged(key).connect([this] { refresh(); });
    };
    follow(Settings::Key::viewMode);
    std::for_each(editorConfigKeys.begin(), editorConfigKeys.end(), follow);
    std::for_each(previewLookKeys.begin(), previewLookKeys.end(), follow);
    follow(Settings::Key::previewBook);
    refresh();
}

void DetailArea::refreshBanner() {
    const auto banner = WindowText::banner(*workspace_);
    banner_.set_reveal_child(banner.has_value());
    if (!banner) {
        return;
    }
    bannerText_.set_text(banner->message);
    const bool warning = banner->tone == WindowText::Banner::Tone::warning;
    bannerBox_.remove_css_class(warning ? "information" : "warning");
    bannerBox_.add_css_class(warning ? "warning" : "information");
    bannerAction_.set_visible(banner->action != WindowText::Banner::Action::none);
    bannerAction_.set_label(banner->actionLabel);
    bannerAction_.set_action_name(banner->action == WindowText::Banner::Action::saveAs ? "win.save-as"
                                                                                       : "win.open-kept-copy");
    bannerClose_.set_visible(banner->dismissible);
}

void DetailArea::refreshBar() {
    barClip_.set_visible(workspace_->document() && settings_.flag(Settings::Key::showStatusBar));
}

DetailArea::~DetailArea() { scheduler_.cancel(restWork_); }

namespace {

// The processor time this process has used so far, all its threads together.
double processSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

void DetailArea::restSoon() {
    // While the writer types, freed memory stays for the next render; a render in fresh memory
    // takes several times as long here, page faults being expensive. Typing, or work that goes on
    // after the last change (checking a whole book's spelling), puts it off until it is done:
    // the check is armed once, and it waits again for as long as the processor stays busy.
    if (restWork_ != Scheduler::noTask) {
        return;
    }
    restWork_ = scheduler_.schedule(restDelay, [this, before = processSeconds()] { releaseAtRest(before); });
}

void DetailArea::releaseAtRest(double secondsBefore) {
    const double now = processSeconds();
    if (now - secondsBefore > restDelay * 0.01) {
        restWork_ = scheduler_.schedule(restDelay, [this, now] { releaseAtRest(now); });
        return;
    }
    restWork_ = Scheduler::noTask;
    if (preview_) {
        preview_->coordinator().releaseMemory();
    }
    util::releaseFreedMemory();
}

void DetailArea::refresh() {
    refreshBanner();
    refreshBar();
    restSoon();
    if (workspace_->document()) {
        showDocument();
    } else if (workspace_->imagePath()) {
        showImage(*workspace_->imagePath());
    } else {
        showEmpty();
    }
}

void DetailArea::setEditor(std::unique_ptr<EditorPane> editor) {
    if (!editor && !editor_) {
        return;
    }
    // The window takes the old pane's commands away before the pane goes.
    editor_.swap(editor);
    editorChanged_.emit();
}

void DetailArea::forgetDocument() {
    if (shownDocument_) {
        barModel_.setDocument(nullptr);
    }
    shownDocument_ = nullptr;
}

void DetailArea::showEmpty() {
    forgetDocument();
    setEditor(nullptr);
    dropPreview();
    shownImage_.reset();
    const bool folderOpen = workspace_->rootFolder().has_value();
    if (auto failure = WindowText::openFailure(*workspace_)) {
        emptyText_->set_text(*failure);
    } else {
        emptyText_->set_text(folderOpen ? "Pick a file from the sidebar" : "Open a folder to start writing");
    }
    openFolder_->set_visible(!folderOpen);
    stack_.set_visible_child("empty");
}

void DetailArea::showImage(const std::string& path) {
    forgetDocument();
    setEditor(nullptr);
    dropPreview();
    stack_.set_visible_child("image");
    if (shownImage_ == path) {
        return;
    }
    shownImage_ = path;
    // Read as a regular file within the size limit, so a pipe or a device named like a picture
    // can't stall the window.
    auto bytes = util::readRegularFile(path, util::maxMediaFileBytes);
    Glib::RefPtr<Gdk::Texture> texture;
    if (auto* data = std::get_if<std::string>(&bytes)) {
        try {
            texture = Gdk::Texture::create_from_bytes(Glib::Bytes::create(data->data(), data->size()));
        } catch (const Glib::Error&) {
        }
    }
    if (texture) {
        picture_.set_paintable(texture);
        picture_.set_visible(true);
        imageInfo_.set_text(WindowText::imageInfo(path, texture->get_width(), texture->get_height()));
    } else {
        picture_.set_paintable(nullptr);
        picture_.set_visible(false);
        imageInfo_.set_text("Can't display " + util::displayName(path));
    }
}

Gtk::Widget* DetailArea::previewWidget() {
    if (preview_) {
        return &preview_->widget();
    }
    return previewMissing_.get();
}

void DetailArea::dropPreview() {
    previewFrame_.unset_child();
    preview_.reset();
    previewMissing_.reset();
}

std::optional<Book> DetailArea::book() const {
    const auto& outline = bookWatch_->book();
    return outline ? std::optional(outline->book) : std::nullopt;
}

void DetailArea::bookChanged() {
    // The watcher brings the same book again once its words are counted: nothing to redo.
    const auto& document = workspace_->document();
    if (!document || book() == shownBook_) {
        return;
    }
    shownBook_ = book();
    const bool plain = fileKindOf(document->path()) != FileKind::markdown;
    if (plain) {
        return;
    }
    barModel_.setBook(shownBook_);
    if (preview_ && settings_.viewMode() != ViewMode::write) {
        preview_->coordinator().setInputs(previewInputs(plain));
    }
}

PreviewInputs DetailArea::previewInputs(bool plain) const {
    PreviewInputs inputs;
    inputs.document = workspace_->document();
    const PreviewLook look = previewLook(settings_, plain);
    inputs.theme = look.theme;
    inputs.family = look.family;
    inputs.fontSize = look.fontSize;
    inputs.lineWidth = look.lineWidth;
    inputs.keepLineBreaks = look.keepLineBreaks;
    inputs.plainText = plain;
    if (!plain && settings_.flag(Settings::Key::previewBook)) {
        inputs.book = book();
        inputs.chapters = chapterCache_;
    }
    std::weak_ptr<Workspace> weak = workspace_;
    inputs.onOpenFile = [weak](const std::string& path) {
        auto workspace = weak.lock();
        if (!workspace || !fileKindOf(path) || !util::exists(path)) {
            return false;
        }
        workspace->select(util::standardizedPath(path));
        return true;
    };
    return inputs;
}

void DetailArea::showDocument() {
    shownImage_.reset();
    const auto& document = workspace_->document();
    const ViewMode mode = settings_.viewMode();
    const bool plain = fileKindOf(document->path()) != FileKind::markdown;

    // Another document builds the panes anew; the same one moved or renamed keeps them.
    const bool focusNewEditor = document.get() != shownDocument_;
    if (focusNewEditor) {
        shownDocument_ = document.get();
        gtk_paned_set_start_child(split_.gobj(), nullptr);
        gtk_paned_set_end_child(split_.gobj(), nullptr);
        dropPreview();
        setEditor(std::make_unique<EditorPane>(scheduler_));
        // Typing sends the bar away and makes its counts out of date; it counts again later.
        editor_->coordinator().signalEdited().connect([this] {
            chrome_.typed();
            barModel_.textEdited();
        });
        barModel_.setDocument(document);
        shownBook_ = book();
        barModel_.setBook(plain ? std::nullopt : shownBook_);
        split_.set_start_child(editor_->widget());
    }
    // The web view starts a process of its own: it is made only when a mode shows it.
    if (!previewWidget() && mode != ViewMode::write) {
        if (WebEngine* engine = WebEngine::shared()) {
            preview_ = std::make_unique<PreviewPane>(*engine, scheduler_);
        } else {
            previewMissing_ = std::make_unique<Gtk::Label>("The preview can't be shown: " + WebEngine::loadError() + ".");
            previewMissing_->set_wrap(true);
            previewMissing_->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
            previewMissing_->set_max_width_chars(48);
            previewMissing_->set_justify(Gtk::Justification::CENTER);
            previewMissing_->set_margin(24);
            previewMissing_->add_css_class("dim-label");
        }
        previewFrame_.set_child(*previewWidget());
        split_.set_end_child(previewFrame_);
        const int width = split_.get_width();
        split_.set_position(width > 0 ? width / 2 : 500);
    }
    const EditorConfig config = editorConfig(settings_, mode == ViewMode::write, plain);
    editor_->setColumnWidth(static_cast<int>(points(config.lineWidth)));
    editor_->coordinator().update(document, config);
    editor_->widget().set_visible(mode != ViewMode::preview);
    previewFrame_.set_visible(mode != ViewMode::write);
    scopeSwitch_.set_visible(!plain && preview_);
    // Only the split view scrolls the two together.
    const auto bridge = mode == ViewMode::split ? scrollBridge_ : nullptr;
    editor_->scrollSync().setBridge(bridge);
    if (preview_) {
        preview_->coordinator().setScrollBridge(bridge);
        if (mode != ViewMode::write) {
            preview_->coordinator().setInputs(previewInputs(plain));
        }
    }
    // The page shown beside the editor opens where the editor is, not at its own top.
    editor_->scrollSync().reportPosition();
    stack_.set_visible_child("document");
    if (focusNewEditor) {
        // The writer can type at once: keys already on their way go into the text, not to
        // whatever had the keyboard while the file was loading. A document opened before the
        // window is shown (the last session's, or one named on the command line) has no window
        // to take the keyboard in yet: it takes it when the area is mapped, ahead of the
        // window's own first choice, the sidebar's filter.
        focusEditorOnMap_ = !editor_->textView().grab_focus();
    }
}

} // namespace scrivlet
