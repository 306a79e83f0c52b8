#include "editor/GtkTextSystem.h"

#include <algorithm>
#include <cmath>

#include <adwaita.h>
#include <gdkmm/frameclock.h>
#include <giomm/menu.h>
#include <giomm/menuitem.h>
#include <giomm/simpleactiongroup.h>
#include <glibmm/main.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/eventcontrollerlegacy.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/snapshot.h>
#include <gtkmm/stylecontext.h>

#include "appearance/Palette.h"
#include "appearance/StyleManager.h"
#include "editor/InlinePicture.h"
#include "editor/TypewriterMath.h"
#include "rendering/ImageCache.h"

namespace scrivlet {

namespace {

// How long text the editor jumped to stays marked.
constexpr unsigned flashMilliseconds = 900;

// The desktop's caret blinking, read once; from then on GTK's own blinking is off and the editor
// blinks its caret itself. GTK's caret fades in and out, drawing the text view every frame for
// as long as it blinks, which kept the app busy for seconds after the writer stopped typing.
CaretBlink::Timing caretTiming() {
    static const CaretBlink::Timing timing = [] {
        CaretBlink::Timing desktop;
        GtkSettings* settings = gtk_settings_get_default();
        if (!settings) {
            return desktop;
        }
        gboolean blinks = TRUE;
        int cycleMs = 1200;
        int timeout = 10;
        g_object_get(settings, "gtk-cursor-blink", &blinks, "gtk-cursor-blink-time", &cycleMs, "gtk-cursor-blink-timeout",
                     &timeout, nullptr);
        desktop = CaretBlink::Timing{blinks != FALSE && timeout > 0, cycleMs / 1000.0, static_cast<double>(timeout)};
        g_object_set(settings, "gtk-cursor-blink", FALSE, nullptr);
        return desktop;
    }();
    return timing;
}

// The caret's width for a line of `height` pixels, as GTK draws its own.
float caretWidth(GtkSettings* settings, int height) {
    double aspect = 0.04;
    if (settings) {
        g_object_get(settings, "gtk-cursor-aspect-ratio", &aspect, nullptr);
    }
    return static_cast<float>(std::floor(height * aspect + 1.0));
}

// The empty last line holds no character a paragraph tag could cover: it takes the line height
// of the text from the view's style instead, so the first character typed on it leaves its height
// (and the view's scroll offset) as they were. Line height is inherited: the popovers on the view
// (the slash menu, the context menu) keep their own.
void useLineHeightStyle(Gtk::Widget& view) {
    static Glib::RefPtr<Gtk::CssProvider> style;
    if (style) {
        return;
    }
    style = Gtk::CssProvider::create();
    style->load_from_data("textview.scrivlet-editor { line-height: 1.5; }\n"
                          "textview.scrivlet-editor.plain { line-height: 1.3; }\n"
                          "textview.scrivlet-editor popover { line-height: normal; }\n");
    Gtk::StyleContext::add_provider_for_display(view.get_display(), style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// GTK draws the layer under the text only through a class function, which gtkmm does not wrap:
// the editor's views take it; any other text view keeps GTK's own.
void (*gtkSnapshotLayer)(GtkTextView*, GtkTextViewLayer, GtkSnapshot*) = nullptr;

void snapshotLayer(GtkTextView* view, GtkTextViewLayer layer, GtkSnapshot* snapshot) {
    if (gtkSnapshotLayer) {
        gtkSnapshotLayer(view, layer, snapshot);
    }
    auto* editor = dynamic_cast<EditorTextView*>(Glib::wrap(view));
    if (editor && layer == GTK_TEXT_VIEW_LAYER_BELOW_TEXT && editor->belowText) {
        editor->belowText(snapshot);
    }
}

} // namespace

EditorTextView::EditorTextView() {
    if (auto* type = GTK_TEXT_VIEW_CLASS(G_OBJECT_GET_CLASS(gobj())); type->snapshot_layer != snapshotLayer) {
        gtkSnapshotLayer = type->snapshot_layer;
        type->snapshot_layer = snapshotLayer;
    }
    blink_ = std::make_unique<CaretBlink>(blinkClock_, caretTiming(), [this](bool on) {
        caretOn_ = on;
        queue_draw();
    });
    set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
    set_top_margin(verticalMargin);
    set_bottom_margin(verticalMargin);
    set_left_margin(sideMargin);
    set_right_margin(sideMargin);
    get_buffer()->set_enable_undo(true);
    add_css_class("scrivlet-editor");
    property_vadjustment().signal_changed().connect([this] {
        adjustmentChanged_.disconnect();
        if (auto adjustment = get_vadjustment()) {
            adjustmentChanged_ = adjustment->signal_changed().connect(sigc::mem_fun(*this, &EditorTextView::keepAnchor));
        }
    });
    auto writer = Gtk::EventControllerLegacy::create();
    writer->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    writer->signal_event().connect(
        [this](const Glib::RefPtr<const Gdk::Event>& event) {
            switch (event->get_event_type()) {
            case Gdk::Event::Type::KEY_PRESS:
            case Gdk::Event::Type::BUTTON_PRESS:
            case Gdk::Event::Type::TOUCH_BEGIN:
                anchored_ = false;
                blink_->activity();
                break;
            case Gdk::Event::Type::SCROLL:
                anchored_ = false;
                followingCaret_ = false;
                break;
            default: break;
            }
            return false;
        },
        false);
    add_controller(writer);
    auto focus = Gtk::EventControllerFocus::create();
    // Disconnected before the view goes: GTK reports the focus leaving while it takes the view
    // apart, after the blinking has gone.
    focusIn_ = focus->signal_enter().connect([this] { blink_->activity(); });
    focusOut_ = focus->signal_leave().connect([this] { blink_->focusLost(); });
    add_controller(focus);
    // Ctrl+End, Page Down, the arrows: GTK brings the caret into view, gliding there.
    // (gtkmm has no wrapper for this keybinding signal.)
    g_signal_connect_swapped(gobj(), "move-cursor", G_CALLBACK(+[](EditorTextView* view) { view->followCaret(); }), this);
    // A caret moved for the writer (find, the slash menu, a jump, undo) shows at once too, and
    // the view follows the caret from then on rather than the text it had at its top.
    caretMoved_ =
        get_buffer()->signal_mark_set().connect([this](const Gtk::TextIter&, const Glib::RefPtr<Gtk::TextMark>& mark) {
            if (mark == get_buffer()->get_insert()) {
                anchored_ = false;
                blink_->activity();
            }
        });
}

EditorTextView::~EditorTextView() {
    if (followTick_ != 0) {
        remove_tick_callback(followTick_);
    }
    adjustmentChanged_.disconnect();
    caretMoved_.disconnect();
    focusIn_.disconnect();
    focusOut_.disconnect();
}

void EditorTextView::anchorTop() {
    if (anchored_ || !get_vadjustment() || get_vadjustment()->get_value() <= 0) {
        return;
    }
    Gdk::Rectangle visible;
    get_visible_rect(visible);
    Gtk::TextIter kept;
    Gdk::Rectangle end;
    get_iter_location(get_buffer()->end(), end);
    if (end.get_y() < visible.get_y() + visible.get_height() && caretOutsideView() == 0) {
        // At the end of the text, where the writer is writing, the caret's line stays where it
        // is: keeping the top line would push the end, and the caret, out of view.
        kept = get_buffer()->get_insert()->get_iter();
    } else {
        get_iter_at_location(kept, visible.get_x(), visible.get_y());
    }
    Gdk::Rectangle at;
    get_iter_location(kept, at);
    if (!anchor_) {
        anchor_ = get_buffer()->create_mark(kept, true);
    }
    get_buffer()->move_mark(anchor_, kept);
    anchorOffset_ = visible.get_y() - at.get_y();
    anchoredToCaret_ = false;
    anchored_ = true;
}

void EditorTextView::keepAnchor() {
    if (anchored_ && anchoredToCaret_) {
        // Lines laid out anew above the caret push it down until all are done: each time, the
        // view goes on to it.
        bringCaretIntoView();
        return;
    }
    if (!anchored_ || anchor_->get_deleted()) {
        return;
    }
    Gdk::Rectangle visible;
    get_visible_rect(visible);
    Gdk::Rectangle at;
    get_iter_location(anchor_->get_iter(), at);
    const int off = at.get_y() + anchorOffset_ - visible.get_y();
    if (off != 0) {
        get_vadjustment()->set_value(get_vadjustment()->get_value() + off);
    }
}

int EditorTextView::caretOutsideView() {
    Gdk::Rectangle caret;
    Gdk::Rectangle visible;
    get_iter_location(get_buffer()->get_insert()->get_iter(), caret);
    get_visible_rect(visible);
    if (caret.get_y() < visible.get_y()) {
        return caret.get_y() - visible.get_y();
    }
    return std::max(0, caret.get_y() + caret.get_height() - visible.get_y() - visible.get_height());
}

void EditorTextView::bringCaretIntoView() {
    if (const int by = caretOutsideView()) {
        // Set rather than animated: a glide still on its way to where the caret was before the
        // text wrapped anew stops here.
        get_vadjustment()->set_value(get_vadjustment()->get_value() + by);
    }
}

void EditorTextView::followCaret() {
    followingCaret_ = true;
    followValue_ = -1;
    followStill_ = 0;
    if (followTick_ == 0) {
        followTick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) { return followStep(); });
    }
}

bool EditorTextView::followStep() {
    // GTK glides to where the caret is when the glide starts. Lines above laid out while it runs
    // (a long chapter just opened, a busy machine) make GTK keep its top paragraph in place, which
    // ends the glide where it is: the view would stay there with the caret below it.
    const auto adjustment = get_vadjustment();
    if (followingCaret_ && adjustment && caretOutsideView() != 0) {
        const double value = adjustment->get_value();
        followStill_ = value == followValue_ ? followStill_ + 1 : 0;
        followValue_ = value;
        if (followStill_ < 2) {
            return true;
        }
        bringCaretIntoView();
    }
    followTick_ = 0;
    return false;
}

void EditorTextView::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    Gtk::TextView::snapshot_vfunc(snapshot);
    if (followingCaret_ && caretOutsideView() == 0) {
        followingCaret_ = false;
    }
    if (afterDraw) {
        afterDraw(snapshot);
    }
    drawCaret(snapshot);
}

// GTK's own caret is transparent (the theme's caret-color); this one is drawn where GTK would put
// it, in the accent colour, while the view has the focus and nothing is selected. The place a drag
// would drop its text is shown the same way.
void EditorTextView::drawCaret(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    const Gdk::RGBA color = StyleManager::resolve(Palette::color(ColorField::accent));
    auto draw = [&](const GdkRectangle& at) {
        int x = 0;
        int y = 0;
        buffer_to_window_coords(Gtk::TextWindowType::WIDGET, at.x, at.y, x, y);
        const float width = caretWidth(gtk_widget_get_settings(GTK_WIDGET(gobj())), at.height);
        const graphene_rect_t rect =
            GRAPHENE_RECT_INIT(static_cast<float>(x), static_cast<float>(y), width, static_cast<float>(at.height));
        gtk_snapshot_append_color(snapshot->gobj(), color.gobj(), &rect);
    };
    const auto buffer = get_buffer();
    if (caretOn_ && has_focus() && get_editable() && get_cursor_visible() && !buffer->get_has_selection()) {
        GdkRectangle strong;
        gtk_text_view_get_cursor_locations(gobj(), nullptr, &strong, nullptr);
        draw(strong);
    }
    if (const auto drop = buffer->get_mark("gtk_drag_target"); drop && drop->get_visible()) {
        Gdk::Rectangle at;
        get_iter_location(drop->get_iter(), at);
        draw(*at.gobj());
    }
}

void EditorTextView::size_allocate_vfunc(int width, int height, int baseline) {
    const int text = std::max(width - get_left_margin() - get_right_margin(), 100);
    if (textWidth_ != 0 && text != textWidth_) {
        if (followingCaret_ && caretOutsideView() != 0) {
            anchoredToCaret_ = true;
            anchored_ = true;
        } else {
            anchorTop();
        }
    }
    Gtk::TextView::size_allocate_vfunc(width, height, baseline);
    keepAnchor();
    if (text != textWidth_) {
        textWidth_ = text;
        if (onTextWidth) {
            onTextWidth(text);
        }
    }
}

void GtkTextSystem::tagLineRanges(int64_t line, const std::vector<TextRange>& ranges,
                                  const Glib::RefPtr<Gtk::TextTag>& tag) {
    const int64_t start = lines_.lineStart(line);
    for (const TextRange& range : ranges) {
        buffer_->apply_tag(tag, iterAt(start + range.location), iterAt(start + range.location + range.length));
    }
}

void GtkTextSystem::setMisspelt(int64_t line, const std::vector<TextRange>& ranges) {
    if (line < 0 || line >= lines_.lineCount()) {
        return;
    }
    Gtk::TextIter start = buffer_->get_iter_at_line(static_cast<int>(line));
    Gtk::TextIter next = start;
    next.forward_line();
    if (tagged_.at(static_cast<size_t>(line))) {
        buffer_->remove_tag(tags_.misspelt(), start, next);
    }
    if (!ranges.empty()) {
        tagged_.at(static_cast<size_t>(line)) = true;
        tagLineRanges(line, ranges, tags_.misspelt());
    }
}

void GtkTextSystem::prepareSpellingMenu(int64_t location) {
    spellingChoice_ = delegate_ ? delegate_->spellingAt(location) : std::nullopt;
    if (!spellingChoice_) {
        view_.set_extra_menu({});
        return;
    }
    auto menu = Gio::Menu::create();
    auto suggestions = Gio::Menu::create();
    for (size_t i = 0; i < std::min<size_t>(spellingChoice_->suggestions.size(), 6); ++i) {
        auto item = Gio::MenuItem::create(spellingChoice_->suggestions[i], "");
        item->set_action_and_target("spell.replace", Glib::Variant<Glib::ustring>::create(spellingChoice_->suggestions[i]));
        suggestions->append_item(item);
    }
    if (spellingChoice_->suggestions.empty()) {
        suggestions->append("No Suggestions", "spell.none");
    }
    menu->append_section(suggestions);
    auto choices = Gio::Menu::create();
    choices->append("Add to Dictionary", "spell.add");
    choices->append("Ignore", "spell.ignore");
    menu->append_section(choices);
    view_.set_extra_menu(menu);
}

void GtkTextSystem::setHighlights(std::vector<TextRange> ranges, std::optional<size_t> current) {
    highlights_ = std::move(ranges);
    currentHighlight_ = current;
    view_.queue_draw();
}

void GtkTextSystem::drawHighlights(const Glib::RefPtr<Gtk::Snapshot>& snapshot, const Gdk::Rectangle& visible) {
    if (highlights_.empty()) {
        return;
    }
    Gtk::TextIter first;
    Gtk::TextIter last;
    int ignored = 0;
    view_.get_line_at_y(first, visible.get_y(), ignored);
    view_.get_line_at_y(last, visible.get_y() + visible.get_height(), ignored);
    last.forward_to_line_end();
    const int64_t from = locationOf(first);
    const int64_t to = locationOf(last);
    auto it = std::lower_bound(highlights_.begin(), highlights_.end(), from,
                               [](const TextRange& range, int64_t at) { return range.location + range.length < at; });
    const Gdk::RGBA match = StyleManager::resolve(Palette::color(ColorField::highlight, 0.55));
    const Gdk::RGBA current = StyleManager::resolve(Palette::color(ColorField::accent, 0.35));
    for (; it != highlights_.end() && it->location <= to; ++it) {
        Gdk::Rectangle start;
        Gdk::Rectangle end;
        view_.get_iter_location(iterAt(it->location), start);
        view_.get_iter_location(iterAt(it->location + it->length), end);
        // A match that wraps is marked on its first display line.
        const int right = end.get_y() == start.get_y() ? end.get_x() : start.get_x() + start.get_width() * 4;
        int x = 0;
        int y = 0;
        view_.buffer_to_window_coords(Gtk::TextWindowType::WIDGET, start.get_x(), start.get_y(), x, y);
        const graphene_rect_t rect = GRAPHENE_RECT_INIT(static_cast<float>(x), static_cast<float>(y),
                                                        static_cast<float>(std::max(right - start.get_x(), 2)),
                                                        static_cast<float>(start.get_height()));
        const bool isCurrent = currentHighlight_ && &*it == &highlights_[*currentHighlight_];
        gtk_snapshot_append_color(snapshot->gobj(), (isCurrent ? current : match).gobj(), &rect);
    }
}

void GtkTextSystem::drawCodeTint(GtkSnapshot* snapshot) {
    Gdk::Rectangle visible;
    view_.get_visible_rect(visible);
    // The column's left edge in the text's coordinates, where the layer is drawn.
    int left = 0;
    int ignored = 0;
    view_.window_to_buffer_coords(Gtk::TextWindowType::WIDGET, view_.get_left_margin(), 0, left, ignored);
    const int width = view_.get_width() - view_.get_left_margin() - view_.get_right_margin();
    const Gdk::RGBA tint = StyleManager::resolve(Palette::color(ColorField::codeBackground));
    Gtk::TextIter line;
    int top = 0;
    view_.get_line_at_y(line, visible.get_y(), top);
    while (true) {
        int y = 0;
        int height = 0;
        view_.get_line_yrange(line, y, height);
        if (y > visible.get_y() + visible.get_height()) {
            break;
        }
        for (const auto& tag : line.get_tags()) {
            if (tags_.isCodeParagraph(tag)) {
                const graphene_rect_t rect = GRAPHENE_RECT_INIT(static_cast<float>(left), static_cast<float>(y),
                                                                static_cast<float>(width), static_cast<float>(height));
                gtk_snapshot_append_color(snapshot, tint.gobj(), &rect);
                break;
            }
        }
        if (!line.forward_line()) {
            break;
        }
    }
}

void GtkTextSystem::drawDecorations(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    Gdk::Rectangle visible;
    view_.get_visible_rect(visible);
    drawHighlights(snapshot, visible);
    Gtk::TextIter line;
    int top = 0;
    view_.get_line_at_y(line, visible.get_y(), top);
    // A picture hangs below its line: start one line higher so it is drawn when only it shows.
    line.backward_line();
    const int bottom = visible.get_y() + visible.get_height();
    const int textWidth = view_.get_width() - view_.get_left_margin() - view_.get_right_margin();
    tellShownLines(false);
    while (true) {
        int y = 0;
        int height = 0;
        view_.get_line_yrange(line, y, height);
        if (y > bottom) {
            break;
        }
        for (const auto& tag : line.get_tags()) {
            const auto decoration = tags_.decorationOf(tag);
            if (!decoration) {
                continue;
            }
            if (!decoration->picturePath.empty()) {
                drawPicture(snapshot, *decoration, line, y, height);
                continue;
            }
            int x = 0;
            int windowY = 0;
            view_.buffer_to_window_coords(Gtk::TextWindowType::WIDGET, 0, y, x, windowY);
            const float left = static_cast<float>(x + view_.get_left_margin());
            if (decoration->rule) {
                // In the room below the hidden break, from 30 % to 70 % of the column.
                const float ruleY = static_cast<float>(windowY + height - 24) + 11.5f;
                const graphene_rect_t rect = GRAPHENE_RECT_INIT(left + 0.3f * static_cast<float>(textWidth), ruleY,
                                                                0.4f * static_cast<float>(textWidth), 1.0f);
                const Gdk::RGBA color = StyleManager::resolve(Palette::color(ColorField::syntax));
                gtk_snapshot_append_color(snapshot->gobj(), color.gobj(), &rect);
                continue;
            }
            const Gdk::RGBA color = decoration->barColor.kind == StyleColor::Kind::fixed
                                        ? StyleManager::toGdk(Rgba::fromRGB(decoration->barColor.rgb))
                                    : decoration->bar == LineDecoration::Bar::blurb
                                        ? StyleManager::resolve(Palette::color(decoration->barColor.field))
                                        : StyleManager::resolve(Palette::color(ColorField::syntax));
            GskRoundedRect bar;
            const graphene_rect_t rect = GRAPHENE_RECT_INIT(left + 2, static_cast<float>(windowY + 3), 3.0f,
                                                            static_cast<float>(std::max(height - 6, 0)));
            gsk_rounded_rect_init_from_rect(&bar, &rect, 1.5f);
            gtk_snapshot_push_rounded_clip(snapshot->gobj(), &bar);
            gtk_snapshot_append_color(snapshot->gobj(), color.gobj(), &rect);
            gtk_snapshot_pop(snapshot->gobj());
        }
        if (!line.forward_line()) {
            break;
        }
    }
}

void GtkTextSystem::drawPicture(const Glib::RefPtr<Gtk::Snapshot>& snapshot, const LineDecoration& picture,
                                const Gtk::TextIter& line, int lineY, int lineHeight) {
    const auto natural = ImageCache::shared().size(picture.picturePath);
    if (!natural) {
        return;
    }
    const int textWidth = std::max(view_.get_width() - view_.get_left_margin() - view_.get_right_margin(), 100);
    const auto size = InlinePicture::displaySize({natural->first, natural->second}, textWidth, picture.widthFraction);
    if (size.width <= 0 || size.height <= 0) {
        return;
    }
    // The room reserved below the line is the paragraph's; the picture starts 10 points into it.
    int below = 0;
    for (const auto& tag : line.get_tags()) {
        if (tag->property_name().get_value().raw().starts_with("para:")) {
            below = tag->property_pixels_below_lines();
        }
    }
    int x = 0;
    int y = 0;
    view_.buffer_to_window_coords(Gtk::TextWindowType::WIDGET, 0, lineY + lineHeight - below + 10, x, y);
    const auto texture = pictures_.texture(picture.picturePath, size.width * view_.get_scale_factor());
    if (!texture) {
        return;
    }
    const graphene_rect_t rect =
        GRAPHENE_RECT_INIT(static_cast<float>(x + view_.get_left_margin() + (textWidth - size.width) / 2),
                           static_cast<float>(y), static_cast<float>(size.width), static_cast<float>(size.height));
    GskRoundedRect rounded;
    gsk_rounded_rect_init_from_rect(&rounded, &rect, 6.0f);
    gtk_snapshot_push_rounded_clip(snapshot->gobj(), &rounded);
    gtk_snapshot_append_texture(snapshot->gobj(), texture->gobj(), &rect);
    gtk_snapshot_pop(snapshot->gobj());
    // A hairline frame.
    const Gdk::RGBA frame = StyleManager::resolve(Palette::color(ColorField::syntax, 0.5));
    const float widths[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    const GdkRGBA colors[4] = {*frame.gobj(), *frame.gobj(), *frame.gobj(), *frame.gobj()};
    gtk_snapshot_append_border(snapshot->gobj(), &rounded, widths, colors);
}

GtkTextSystem::GtkTextSystem(EditorTextView& view)
    : view_(view), buffer_(view.get_buffer()), tags_(buffer_, view.get_pango_context()),
      pictures_([this] { view_.queue_draw(); }) {
    view_.afterDraw = [this](const Glib::RefPtr<Gtk::Snapshot>& snapshot) { drawDecorations(snapshot); };
    view_.belowText = [this](GtkSnapshot* snapshot) { drawCodeTint(snapshot); };
    view_.onTextWidth = [this](int width) {
        if (delegate_) {
            delegate_->contentWidthChanged(width);
        }
    };
    tags_.setLeftMargin(EditorTextView::sideMargin);
    useLineHeightStyle(view_);
    connections_.push_back(view_.property_vadjustment().signal_changed().connect([this] { watchScrolling(); }));
    // Before GTK's own handlers, while the iterators still point into the old text.
    connections_.push_back(buffer_->signal_insert().connect(
        [this](const Gtk::TextIter& at, const Glib::ustring& text, int) {
            if (loading_) {
                return;
            }
            const int64_t location = locationOf(at);
            if (!replacing_ && delegate_) {
                const int64_t replaced = erased_ && erased_->location == location ? erased_->length : 0;
                erased_.reset();
                if (!delegate_->shouldChangeText({location, replaced}, text.raw())) {
                    g_signal_stop_emission_by_name(buffer_->gobj(), "insert-text");
                    return;
                }
            }
            noteEdit(lines_.replace(location, 0, text.raw()));
        },
        false));
    connections_.push_back(buffer_->signal_erase().connect(
        [this](const Gtk::TextIter& from, const Gtk::TextIter& to) {
            if (loading_) {
                return;
            }
            const int64_t start = locationOf(from);
            const TextRange range{start, locationOf(to) - start};
            if (!replacing_ && delegate_) {
                if (!delegate_->shouldChangeText(range, "")) {
                    g_signal_stop_emission_by_name(buffer_->gobj(), "delete-range");
                    return;
                }
                if (userActionDepth_ > 0) {
                    erased_ = range;
                }
            }
            noteEdit(lines_.replace(range.location, range.length, ""));
        },
        false));
    connections_.push_back(buffer_->signal_changed().connect([this] {
        if (userActionDepth_ == 0) {
            finishEdits();
        }
    }));
    connections_.push_back(buffer_->signal_begin_user_action().connect([this] {
        if (userActionDepth_++ == 0) {
            erased_.reset();
        }
    }));
    connections_.push_back(buffer_->signal_end_user_action().connect([this] {
        if (--userActionDepth_ <= 0) {
            userActionDepth_ = 0;
            finishEdits();
        }
    }));
    connections_.push_back(buffer_->property_cursor_position().signal_changed().connect([this] { selectionMoved(); }));
    connections_.push_back(
        buffer_->signal_mark_set().connect([this](const Gtk::TextIter&, const Glib::RefPtr<Gtk::TextMark>& mark) {
            if (mark == buffer_->get_selection_bound()) {
                selectionMoved();
            }
        }));
    // A right click on a misspelt word puts its suggestions into the context menu.
    auto click = Gtk::GestureClick::create();
    click->set_button(GDK_BUTTON_SECONDARY);
    click->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    click->signal_pressed().connect([this](int, double x, double y) {
        int bufferX = 0;
        int bufferY = 0;
        view_.window_to_buffer_coords(Gtk::TextWindowType::WIDGET, static_cast<int>(x), static_cast<int>(y), bufferX,
                                      bufferY);
        Gtk::TextIter at;
        view_.get_iter_at_location(at, bufferX, bufferY);
        prepareSpellingMenu(locationOf(at));
    });
    view_.add_controller(click);
    auto spelling = Gio::SimpleActionGroup::create();
    spelling->add_action_with_parameter("replace", Glib::VariantType("s"), [this](const Glib::VariantBase& value) {
        if (spellingChoice_) {
            const auto word = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get();
            replace(spellingChoice_->range, word.raw());
        }
    });
    spelling->add_action("add", [this] {
        if (spellingChoice_ && delegate_) {
            delegate_->acceptWord(spellingChoice_->word, true);
        }
    });
    spelling->add_action("ignore", [this] {
        if (spellingChoice_ && delegate_) {
            delegate_->acceptWord(spellingChoice_->word, false);
        }
    });
    view_.insert_action_group("spell", spelling);
    // Command keys reach the editor's logic before the view, unless an input method is composing.
    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect([this](guint key, guint, Gdk::ModifierType state) { return keyPressed(key, state); },
                                       false);
    view_.add_controller(keys);
    preeditHandler_ =
        g_signal_connect(view_.gobj(), "preedit-changed", G_CALLBACK(+[](GtkTextView*, const char* preedit, gpointer self) {
                             static_cast<GtkTextSystem*>(self)->composing_ = preedit && *preedit;
                         }),
                         this);
    // Under the system theme the colours follow the desktop's light or dark setting.
    darkHandler_ = g_signal_connect(
        adw_style_manager_get_default(), "notify::dark",
        G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) { static_cast<GtkTextSystem*>(self)->tags_.recolor(); }),
        this);
}

GtkTextSystem::~GtkTextSystem() {
    view_.afterDraw = nullptr;
    view_.belowText = nullptr;
    centerAfterLayout_.disconnect();
    view_.onTextWidth = nullptr;
    unflash_.disconnect();
    visibleIdle_.disconnect();
    scrollValue_.disconnect();
    shownValue_.disconnect();
    g_signal_handler_disconnect(view_.gobj(), preeditHandler_);
    g_signal_handler_disconnect(adw_style_manager_get_default(), darkHandler_);
    for (auto& connection : connections_) {
        connection.disconnect();
    }
}

Gtk::TextIter GtkTextSystem::iterAt(int64_t location) const {
    location = std::clamp<int64_t>(location, 0, lines_.length());
    const int64_t line = lines_.lineAt(location);
    return buffer_->get_iter_at_line_offset(static_cast<int>(line),
                                            static_cast<int>(lines_.characterColumn(line, location)));
}

int64_t GtkTextSystem::locationOf(const Gtk::TextIter& iter) const {
    return lines_.locationOf(iter.get_line(), iter.get_line_offset());
}

void GtkTextSystem::noteEdit(const LineTable::Edit& edit) {
    // Edited lines keep the tags of the text that stayed on them.
    const auto from = tagged_.begin() + std::min<int64_t>(edit.firstLine, static_cast<int64_t>(tagged_.size()));
    const auto to = from + std::min<int64_t>(edit.removedLines, tagged_.end() - from);
    tagged_.insert(tagged_.erase(from, to), static_cast<size_t>(edit.addedLines), true);
    if (!pendingEdit_) {
        pendingEdit_ = edit;
        return;
    }
    // Both edits as one: the union of their lines, counted in the text before the first and
    // after the second.
    const LineTable::Edit& earlier = *pendingEdit_;
    const int64_t first = std::min(earlier.firstLine, edit.firstLine);
    const int64_t end = std::max(earlier.firstLine + earlier.addedLines, edit.firstLine + edit.removedLines);
    const int64_t removed = (end - first) - (earlier.addedLines - earlier.removedLines);
    const int64_t added = end + edit.addedLines - edit.removedLines - first;
    pendingEdit_ = LineTable::Edit{first, removed, added};
}

void GtkTextSystem::finishEdits() {
    if (loading_) {
        return;
    }
    if (pendingEdit_) {
        const LineTable::Edit edit = *pendingEdit_;
        pendingEdit_.reset();
        if (delegate_) {
            delegate_->textDidChange(edit);
        }
        selectionPending_ = true;
    }
    if (selectionPending_) {
        selectionPending_ = false;
        if (delegate_) {
            delegate_->selectionDidChange();
        }
    }
}

void GtkTextSystem::selectionMoved() {
    if (loading_) {
        return;
    }
    // During an edit the delegate hears of the caret once the edit is finished.
    if (pendingEdit_ || userActionDepth_ > 0) {
        selectionPending_ = true;
    } else if (delegate_) {
        delegate_->selectionDidChange();
    }
}

bool GtkTextSystem::setText(const std::string& text, bool keepUndo) {
    loading_ = true;
    if (keepUndo) {
        // set_text would start an irreversible action, which GTK refuses inside a user action:
        // one delete and one insert make a single step that undo takes back.
        buffer_->begin_user_action();
        buffer_->erase(buffer_->begin(), buffer_->end());
        buffer_->insert(buffer_->begin(), text);
        buffer_->end_user_action();
    } else {
        buffer_->begin_irreversible_action();
        buffer_->set_text(text);
        buffer_->end_irreversible_action();
    }
    // GTK refuses some valid UTF-8 (a NUL byte) and then holds nothing of it.
    const bool whole =
        buffer_->get_char_count() == static_cast<int>(g_utf8_strlen(text.data(), static_cast<gssize>(text.size())));
    lines_.setText(whole ? text : std::string(buffer_->get_text(true)));
    // A text put in place carries no tags; undoing a reload may bring old ones back on any line.
    tagged_.assign(static_cast<size_t>(lines_.lineCount()), keepUndo);
    pendingEdit_.reset();
    selectionPending_ = false;
    loading_ = false;
    return whole;
}

bool GtkTextSystem::replace(TextRange range, const std::string& replacement) {
    if (delegate_ && !delegate_->shouldChangeText(range, replacement)) {
        return false;
    }
    buffer_->begin_user_action();
    replacing_ = true;
    auto end = buffer_->erase(iterAt(range.location), iterAt(range.location + range.length));
    buffer_->insert(end, replacement);
    replacing_ = false;
    buffer_->end_user_action();
    return true;
}

void GtkTextSystem::groupEdits(const std::function<void()>& edits) {
    // Nested user actions are one step of GTK's undo history.
    buffer_->begin_user_action();
    edits();
    buffer_->end_user_action();
}

TextRange GtkTextSystem::selectedRange() const {
    Gtk::TextIter start;
    Gtk::TextIter end;
    buffer_->get_selection_bounds(start, end);
    const int64_t from = locationOf(start);
    return {from, locationOf(end) - from};
}

void GtkTextSystem::setSelectedRange(TextRange range) {
    buffer_->select_range(iterAt(range.location), iterAt(range.location + range.length));
}

void GtkTextSystem::scrollToTop() {
    if (auto* scrolled = scroller()) {
        scrolled->get_vadjustment()->set_value(0);
    }
}

std::optional<VisibleTop> GtkTextSystem::visibleTop() const {
    const auto adjustment = view_.get_vadjustment();
    if (!adjustment || adjustment->get_page_size() <= 0) {
        return std::nullopt;
    }
    VisibleTop top;
    top.atStart = adjustment->get_value() <= 1;
    top.atEnd = adjustment->get_value() + adjustment->get_page_size() >= adjustment->get_upper() - 2;
    Gdk::Rectangle visible;
    view_.get_visible_rect(visible);
    // The room above the first line (typewriter scrolling) belongs to the first line.
    const int y = std::max(0, visible.get_y());
    Gtk::TextIter line;
    int lineTop = 0;
    view_.get_line_at_y(line, y, lineTop);
    int height = 0;
    view_.get_line_yrange(line, lineTop, height);
    top.line = line.get_line();
    top.fraction = height > 0 ? std::clamp(static_cast<double>(y - lineTop) / height, 0.0, 1.0) : 0.0;
    return top;
}

void GtkTextSystem::scrollToLine(int64_t line, double fraction) {
    const auto adjustment = view_.get_vadjustment();
    if (!adjustment) {
        return;
    }
    const Gtk::TextIter iter = buffer_->get_iter_at_line(static_cast<int>(line));
    int lineTop = 0;
    int height = 0;
    view_.get_line_yrange(iter, lineTop, height);
    Gdk::Rectangle visible;
    view_.get_visible_rect(visible);
    // The adjustment counts from the top of the view, margins included; the rectangle from the
    // text: the difference carries over.
    adjustment->set_value(adjustment->get_value() + lineTop + height * fraction - visible.get_y());
}

void GtkTextSystem::scrollToEnd() {
    if (const auto adjustment = view_.get_vadjustment()) {
        adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    }
}

void GtkTextSystem::setScrollListener(std::function<void()> listener) {
    scrollListener_ = std::move(listener);
    watchScrolling();
}

void GtkTextSystem::watchScrolling() {
    scrollValue_.disconnect();
    shownValue_.disconnect();
    const auto adjustment = view_.get_vadjustment();
    if (!adjustment) {
        return;
    }
    if (scrollListener_) {
        scrollValue_ = adjustment->signal_value_changed().connect([this] { scrollListener_(); });
    }
    // Scrolled, the view tells the lines it is about to show before it draws them (after GTK's
    // own handler has moved the view): what they get for being shown, their colours, is drawn
    // with them rather than a frame later.
    shownValue_ = adjustment->signal_value_changed().connect([this] { tellShownLines(true); });
}

void GtkTextSystem::tellShownLines(bool now) {
    Gdk::Rectangle visible;
    view_.get_visible_rect(visible);
    Gtk::TextIter first;
    Gtk::TextIter last;
    int top = 0;
    view_.get_line_at_y(first, visible.get_y(), top);
    // As drawing counts them: from the line above, whose picture may hang into the view.
    first.backward_line();
    view_.get_line_at_y(last, visible.get_y() + visible.get_height(), top);
    const int64_t firstShown = first.get_line();
    const int64_t endShown = last.get_line() + 1;
    if (firstShown == visibleFirst_ && endShown == visibleEnd_) {
        return;
    }
    visibleFirst_ = firstShown;
    visibleEnd_ = endShown;
    visibleIdle_.disconnect();
    if (now) {
        if (delegate_) {
            delegate_->visibleLinesChanged(firstShown, endShown);
        }
        return;
    }
    // Told after drawing, never while the view draws; before GTK goes on laying out the text in
    // the background, which takes seconds in a long chapter.
    visibleIdle_ = Glib::signal_idle().connect(
        [this, firstShown, endShown] {
            if (delegate_) {
                delegate_->visibleLinesChanged(firstShown, endShown);
            }
            return false;
        },
        Glib::PRIORITY_HIGH_IDLE);
}

void GtkTextSystem::setAppearance(const EditorConfig& config) {
    tags_.setAppearance(config);
    plainView_ = config.plainText;
    if (config.plainText) {
        view_.add_css_class("plain");
    } else {
        view_.remove_css_class("plain");
    }
}

bool GtkTextSystem::keyPressed(guint key, Gdk::ModifierType state) {
    if (!delegate_ || composing_) {
        return false;
    }
    const auto modifiers = state & (Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::ALT_MASK |
                                    Gdk::ModifierType::SHIFT_MASK | Gdk::ModifierType::SUPER_MASK);
    const bool none = modifiers == Gdk::ModifierType{};
    const bool shift = modifiers == Gdk::ModifierType::SHIFT_MASK;
    switch (key) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter: return none && delegate_->doCommand(EditorCommand::newline);
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab: return none && delegate_->doCommand(EditorCommand::tab);
    case GDK_KEY_ISO_Left_Tab: return (none || shift) && delegate_->doCommand(EditorCommand::backtab);
    case GDK_KEY_Escape: return none && delegate_->doCommand(EditorCommand::cancel);
    case GDK_KEY_Up: return none && delegate_->doCommand(EditorCommand::moveUp);
    case GDK_KEY_Down: return none && delegate_->doCommand(EditorCommand::moveDown);
    // The keyboard's way to the context menu: it offers the choices for the word at the caret.
    case GDK_KEY_Menu: prepareSpellingMenu(selectedRange().location); return false;
    case GDK_KEY_F10:
        if (shift) {
            prepareSpellingMenu(selectedRange().location);
        }
        return false;
    default: return false;
    }
}

Gtk::ScrolledWindow* GtkTextSystem::scroller() const {
    return dynamic_cast<Gtk::ScrolledWindow*>(view_.get_ancestor(GTK_TYPE_SCROLLED_WINDOW));
}

void GtkTextSystem::setTypewriter(bool on) {
    typewriter_ = on;
    const auto* scrolled = scroller();
    const int half = scrolled && scrolled->get_height() > 0 ? scrolled->get_height() / 2 : 300;
    const int room = on ? std::max(half, EditorTextView::verticalMargin) : EditorTextView::verticalMargin;
    view_.set_top_margin(room);
    view_.set_bottom_margin(room);
}

void GtkTextSystem::centerCaret() {
    auto* scrolled = scroller();
    if (!scrolled || buffer_->get_char_count() == 0) {
        return;
    }
    // The room above and below follows the view's height, which may have changed.
    setTypewriter(typewriter_);
    centerCaretNow();
    // Lines above the caret that GTK has not laid out yet count with a guessed height, and GTK
    // may still scroll after this (keeping the caret on screen, the animation of Page Down): the
    // caret is centred once more when the window has laid out the frame, after GTK's own
    // scrolling and before anything is drawn.
    const auto clock = view_.get_frame_clock();
    if (!clock || centerAfterLayout_.connected()) {
        return;
    }
    centerAfterLayout_ = clock->signal_layout().connect([this] {
        centerAfterLayout_.disconnect();
        centerCaretNow();
    });
    clock->request_phase(Gdk::FrameClock::Phase::LAYOUT);
}

void GtkTextSystem::centerCaretNow() {
    const auto adjustment = view_.get_vadjustment();
    if (!adjustment || adjustment->get_page_size() <= 0) {
        return;
    }
    GdkRectangle caret;
    gtk_text_view_get_cursor_locations(view_.gobj(), nullptr, &caret, nullptr);
    // From the top of the scrolled content, which begins with the room above the text.
    int x = 0;
    int y = 0;
    view_.buffer_to_window_coords(Gtk::TextWindowType::WIDGET, caret.x, caret.y, x, y);
    const double top = adjustment->get_value() + y;
    const double offset = TypewriterMath::centeredScrollOffset(top, caret.height, adjustment->get_page_size());
    if (std::abs(offset - adjustment->get_value()) >= 1) {
        adjustment->set_value(offset);
    }
}

void GtkTextSystem::revealSelection() {
    Gtk::TextIter start;
    Gtk::TextIter end;
    buffer_->get_selection_bounds(start, end);
    view_.followCaret();
    view_.scroll_to(buffer_->get_insert(), 0.2);
    // GTK has no find indicator: the text is marked for a moment instead.
    auto flash = tags_.flash();
    buffer_->remove_tag(flash, buffer_->begin(), buffer_->end());
    buffer_->apply_tag(flash, start, end);
    unflash_.disconnect();
    unflash_ = Glib::signal_timeout().connect(
        [this, flash] {
            buffer_->remove_tag(flash, buffer_->begin(), buffer_->end());
            return false;
        },
        flashMilliseconds);
}

void GtkTextSystem::setLineStyle(int64_t line, const LineStyle& style) {
    if (line < 0 || line >= lines_.lineCount()) {
        return;
    }
    Gtk::TextIter start = buffer_->get_iter_at_line(static_cast<int>(line));
    Gtk::TextIter next = start;
    next.forward_line();
    // Styling replaces every tag of the line; the underlines of misspelt words stay as they were.
    const auto misspelt = tags_.misspelt();
    std::vector<std::pair<int, int>> underlined;
    const bool tagged = tagged_.at(static_cast<size_t>(line));
    for (Gtk::TextIter at = start; tagged && at < next;) {
        if (!at.has_tag(misspelt) && !at.forward_to_tag_toggle(misspelt)) {
            break;
        }
        if (at >= next) {
            break;
        }
        Gtk::TextIter end = at;
        end.forward_to_tag_toggle(misspelt);
        underlined.emplace_back(at.get_offset(), std::min(end, next).get_offset());
        at = end;
    }
    if (tagged) {
        buffer_->remove_all_tags(start, next);
    }
    tagged_.at(static_cast<size_t>(line)) = true;
    for (const auto& [from, to] : underlined) {
        buffer_->apply_tag(misspelt, buffer_->get_iter_at_offset(from), buffer_->get_iter_at_offset(to));
    }
    // A paragraph that looks as the view's style makes every line look (body text, or plain
    // text in the plain view) takes no tag: most lines of a manuscript, which then cost GTK no
    // toggles to keep and to lay out.
    ParagraphStyle viewDefault;
    viewDefault.role = plainView_ ? ParagraphRole::plain : ParagraphRole::body;
    if (style.paragraph != viewDefault) {
        buffer_->apply_tag(tags_.paragraph(style.paragraph), start, next);
    }
    if (auto decoration = tags_.decoration(style.decoration)) {
        buffer_->apply_tag(decoration, start, next);
    }

    forEachRun(line, start, style, [&](const CharStyle& look, const Gtk::TextIter& from, const Gtk::TextIter& to) {
        if (look.hidden) {
            buffer_->apply_tag(tags_.hidden(), from, to);
            return;
        }
        // The view's own font and colour are the body role's; only what differs is tagged.
        if (look.font != FontRole::body || look.traits != noTraits) {
            buffer_->apply_tag(tags_.font(look.font, look.traits), from, to);
        }
        applyColours(look, from, to);
        if (look.linkUnderline) {
            buffer_->apply_tag(tags_.linkUnderline(), from, to);
        }
        if (look.strikethrough) {
            buffer_->apply_tag(tags_.strikethrough(), from, to);
        }
    });
    if (dimming_) {
        redim(start, next);
    }
}

void GtkTextSystem::addLineColours(int64_t line, const LineStyle& style) {
    if (line < 0 || line >= lines_.lineCount()) {
        return;
    }
    // Colour tags change no line's size: GTK draws the line again without laying it out again.
    forEachRun(line, buffer_->get_iter_at_line(static_cast<int>(line)), style,
               [&](const CharStyle& look, const Gtk::TextIter& from, const Gtk::TextIter& to) {
                   if (!look.hidden) {
                       applyColours(look, from, to);
                   }
               });
}

void GtkTextSystem::applyColours(const CharStyle& look, const Gtk::TextIter& from, const Gtk::TextIter& to) {
    if (!(look.foreground == StyleColor::of(ColorField::text)) && look.foreground.kind != StyleColor::Kind::none) {
        buffer_->apply_tag(tags_.foreground(look.foreground), from, to);
    }
    if (look.background.kind != StyleColor::Kind::none) {
        buffer_->apply_tag(tags_.background(look.background), from, to);
    }
}

void GtkTextSystem::forEachRun(
    int64_t line, const Gtk::TextIter& start, const LineStyle& style,
    const std::function<void(const CharStyle&, const Gtk::TextIter&, const Gtk::TextIter&)>& paint) {
    const std::u16string_view units = lines_.units();
    int64_t unit = lines_.lineStart(line);
    const int64_t lineEnd = unit + lines_.lineLength(line);
    Gtk::TextIter from = start;
    for (const StyleRun& run : style.runs) {
        const int64_t runEnd = std::min(lines_.lineStart(line) + run.location + run.length, lineEnd);
        int characters = 0;
        for (; unit < runEnd; ++unit) {
            const char16_t u = units[static_cast<size_t>(unit)];
            characters += (u >= 0xDC00 && u <= 0xDFFF) ? 0 : 1;
        }
        Gtk::TextIter to = from;
        to.forward_chars(characters);
        paint(run.style, from, to);
        from = to;
    }
}

void GtkTextSystem::redim(const Gtk::TextIter& from, const Gtk::TextIter& to) {
    const Gtk::TextIter keepFrom = iterAt(undimmed_.location);
    const Gtk::TextIter keepTo = iterAt(undimmed_.location + undimmed_.length);
    if (from < keepFrom) {
        buffer_->apply_tag(tags_.dim(), from, std::min(to, keepFrom));
    }
    if (to > keepTo) {
        buffer_->apply_tag(tags_.dim(), std::max(from, keepTo), to);
    }
}

void GtkTextSystem::setDimming(bool on, TextRange undimmed) {
    if (!on && !dimming_) {
        return;
    }
    if (on && dimming_) {
        // Only the lines that were and the lines that are active change: dim the old, undim the new.
        const TextRange old = undimmed_;
        undimmed_ = undimmed;
        redim(iterAt(old.location), iterAt(old.location + old.length));
        buffer_->remove_tag(tags_.dim(), iterAt(undimmed.location), iterAt(undimmed.location + undimmed.length));
        return;
    }
    buffer_->remove_tag(tags_.dim(), buffer_->begin(), buffer_->end());
    dimming_ = on;
    undimmed_ = undimmed;
    if (on) {
        redim(buffer_->begin(), buffer_->end());
    }
}

} // namespace scrivlet
