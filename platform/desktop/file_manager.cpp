#include "platform/desktop/file_manager.hpp"

#include <gio/gio.h>

#include <cstdlib>

namespace qm {

bool showItemsInFileManager(const std::vector<std::filesystem::path>& items, const std::string& sessionBus) {
    std::string address = sessionBus;
    if (address.empty())
        if (const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS")) address = named;
    if (address.empty() || items.empty()) return false;
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    for (const auto& item : items) {
        gchar* uri = g_filename_to_uri(std::filesystem::absolute(item).c_str(), nullptr, nullptr);
        if (uri) g_variant_builder_add(&uris, "s", uri);
        g_free(uri);
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
    const bool shown = reply != nullptr;
    if (reply) g_variant_unref(reply);
    g_clear_error(&error);
    g_object_unref(bus);
    return shown;
}

}  // namespace qm
