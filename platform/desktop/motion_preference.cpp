#include "platform/desktop/motion_preference.hpp"

#include <gio/gio.h>

#include <cstdlib>
#include <cstring>

namespace qm {

bool systemReducesMotion() {
    if (const char* forced = std::getenv("QUILLMERE_REDUCE_MOTION")) return std::strcmp(forced, "1") == 0;
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return false;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
    if (!schema) return false;
    const bool hasKey = g_settings_schema_has_key(schema, "enable-animations");
    g_settings_schema_unref(schema);
    if (!hasKey) return false;
    GSettings* settings = g_settings_new("org.gnome.desktop.interface");
    const bool animations = g_settings_get_boolean(settings, "enable-animations");
    g_object_unref(settings);
    return !animations;
}

}  // namespace qm
