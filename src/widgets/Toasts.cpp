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

} // namespace scrivlet::Toasts
