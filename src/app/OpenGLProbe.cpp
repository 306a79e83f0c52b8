/*
 * Asks the OpenGL driver for its name through a short-lived context that needs no window; a
 * failure at any step gives an empty result.
 */
#include "app/OpenGLProbe.h"

#include <epoxy/gl.h>
#include <gdk/gdk.h>

namespace scrivlet {

std::optional<std::string> openGLRendererName() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) {
        return std::nullopt;
    }
    GdkGLContext* context = gdk_display_create_gl_context(display, nullptr);
    if (!context) {
        return std::nullopt;
    }
    std::optional<std::string> name;
    if (gdk_gl_context_realize(context, nullptr)) {
        // `glGetString` answers for the current context, so the query must come between this call
        // and the clearing.
        gdk_gl_context_make_current(context);
        if (const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) {
            // Copies the text, which belongs to the driver, before the context goes.
            name = renderer;
        }
        gdk_gl_context_clear_current();
    }
    g_object_unref(context);
    return name;
}

} // namespace scrivlet
