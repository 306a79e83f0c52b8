#include "app/PrimaryInstance.h"

#include <gio/gio.h>

namespace scrivlet {

namespace {

// GApplication's object path for an application id: "org.scrivlet.Scrivlet" → "/org/scrivlet/Scrivlet".
std::string objectPathFor(const std::string& appId) {
    std::string path = "/" + appId;
    for (char& c : path) {
        if (c == '.') {
            c = '/';
        } else if (c == '-') {
            c = '_';
        }
    }
    return path;
}

// Calls a method and says whether it was answered in time; the answer itself does not matter.
bool answers(GDBusConnection* bus, const char* name, const std::string& path, const char* interface, const char* method,
             GVariant* parameters, const GVariantType* replyType, int timeoutMs, GVariant** reply = nullptr) {
    GVariant* result = g_dbus_connection_call_sync(bus, name, path.c_str(), interface, method, parameters, replyType,
                                                   G_DBUS_CALL_FLAGS_NO_AUTO_START, timeoutMs, nullptr, nullptr);
    if (!result) {
        return false;
    }
    if (reply) {
        *reply = result;
    } else {
        g_variant_unref(result);
    }
    return true;
}

} // namespace

bool runningInstanceIsUnresponsive(const std::string& appId, std::chrono::milliseconds timeout) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) {
        return false;
    }
    const int timeoutMs = static_cast<int>(timeout.count());
    GVariant* owned = nullptr;
    bool unresponsive = false;
    if (answers(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                g_variant_new("(s)", appId.c_str()), G_VARIANT_TYPE("(b)"), timeoutMs, &owned)) {
        gboolean hasOwner = FALSE;
        g_variant_get(owned, "(b)", &hasOwner);
        g_variant_unref(owned);
        // The same call GApplication makes first when it finds the name taken; the running
        // instance answers it from its main loop.
        unresponsive = hasOwner && !answers(bus, appId.c_str(), objectPathFor(appId), "org.gtk.Actions", "DescribeAll",
                                            nullptr, nullptr, timeoutMs);
    }
    g_object_unref(bus);
    return unresponsive;
}

} // namespace scrivlet
