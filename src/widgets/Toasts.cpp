#include "widgets/Toasts.h"

#include <algorithm>

namespace scrivlet::Toasts {

AdwToast* create(const std::string& message) {
    // The toast's own title is one line, ellipsized; a label of our own wraps.
    AdwToast* toast = adw_toast_new("");
    GtkWidget* label = gtk_label_new(message.c_str());
    gtk_label_set_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_max_width_chars(GTK_LABEL(label), maxLineChars);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_widget_add_css_class(label, "heading");
    adw_toast_set_custom_title(toast, label);
    // Time to read it: five seconds, or about a second for every 15 characters.
    adw_toast_set_timeout(toast, static_cast<guint>(std::max<size_t>(5, message.size() / 15)));
    return toast;
}

void show(GtkWidget* inside, const std::string& message, std::function<void()> undo) {
    GtkWidget* overlay = gtk_widget_get_ancestor(inside, ADW_TYPE_TOAST_OVERLAY);
    if (!overlay) {
        return;
    }
    AdwToast* toast = create(message);
    if (undo) {
        adw_toast_set_button_label(toast, "Undo");
        using Undo = std::function<void()>;
        g_signal_connect_data(
            toast, "button-clicked", G_CALLBACK(+[](AdwToast*, gpointer data) { (*static_cast<Undo*>(data))(); }),
            new Undo(std::move(undo)), +[](gpointer data, GClosure*) { delete static_cast<Undo*>(data); },
            GConnectFlags(0));
    }
    adw_toast_overlay_add_toast(ADW_TOAST_OVERLAY(overlay), toast);
}

} // namespace scrivlet::Toasts
