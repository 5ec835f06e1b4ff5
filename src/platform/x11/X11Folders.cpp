#include "platform/x11/X11Folders.h"

#include <gio/gio.h>

#include <cstdlib>

#include "platform/x11/X11DesktopEntries.h"

namespace platform::x11::folders {

namespace {

const char* const kName = "org.freedesktop.FileManager1";
const char* const kPath = "/org/freedesktop/FileManager1";
constexpr int kTimeoutMs = 10000;

// Calls a method of the bus itself; the reply, or null.
GVariant* busCall(GDBusConnection* bus, const char* method, GVariant* parameters, const GVariantType* reply) {
    return g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                       method, parameters, reply, G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr,
                                       nullptr);
}

bool hasOwner(GDBusConnection* bus) {
    GVariant* reply = busCall(bus, "NameHasOwner", g_variant_new("(s)", kName), G_VARIANT_TYPE("(b)"));
    if (!reply) return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

bool activatable(GDBusConnection* bus) {
    GVariant* reply = busCall(bus, "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"));
    if (!reply) return false;
    bool found = false;
    GVariantIter* names = nullptr;
    g_variant_get(reply, "(as)", &names);
    const gchar* name = nullptr;
    while (!found && g_variant_iter_next(names, "&s", &name)) found = g_strcmp0(name, kName) == 0;
    g_variant_iter_free(names);
    g_variant_unref(reply);
    return found;
}

}  // namespace

std::string fileManagerId() { return entries::wellKnown().fileManager; }

bool showFolder(const std::string& path) {
    if (path.empty() || path[0] != '/') return false;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return false;
    bool ok = false;
    const bool running = hasOwner(bus);
    if (running || activatable(bus)) {
        const char* display = std::getenv("DISPLAY");
        if (!running && display && *display) {
            GVariantBuilder env;
            g_variant_builder_init(&env, G_VARIANT_TYPE("a{ss}"));
            g_variant_builder_add(&env, "{ss}", "DISPLAY", display);
            if (GVariant* r = busCall(bus, "UpdateActivationEnvironment", g_variant_new("(a{ss})", &env), nullptr))
                g_variant_unref(r);
        }
        const std::string uri = entries::fileURL(path);
        const gchar* uris[] = {uri.c_str(), nullptr};
        GVariant* reply = g_dbus_connection_call_sync(bus, kName, kPath, kName, "ShowFolders",
                                                      g_variant_new("(^ass)", uris, ""), nullptr,
                                                      G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, nullptr);
        if (reply) {
            ok = true;
            g_variant_unref(reply);
        }
    }
    g_object_unref(bus);
    return ok;
}

}  // namespace platform::x11::folders
