#include "platform/input/key_names.hpp"

#include <gio/gio.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace qm {

namespace {

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

std::string firstOfList(std::string_view list) { return trimmed(list.substr(0, list.find(','))); }

std::optional<KeyboardLayout> layoutOf(std::string_view layouts, std::string_view variants) {
    KeyboardLayout layout;
    layout.layout = firstOfList(layouts);
    layout.variant = firstOfList(variants);
    if (layout.layout.empty()) return std::nullopt;
    return layout;
}

// The value of NAME=VALUE lines (quotes around the value taken off).
std::optional<std::string> assignment(std::string_view text, std::string_view name) {
    std::istringstream lines{std::string(text)};
    std::string line;
    std::optional<std::string> value;
    while (std::getline(lines, line)) {
        const std::string t = trimmed(line);
        if (t.empty() || t[0] == '#' || t.compare(0, name.size(), name) != 0 || t.size() <= name.size() ||
            t[name.size()] != '=')
            continue;
        std::string v = trimmed(std::string_view(t).substr(name.size() + 1));
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
        value = v;
    }
    return value;
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

// GNOME's input sources (the most recently used first, as GNOME keeps the one in use there),
// as GVariant text; none without GNOME's schema.
std::optional<std::string> gnomeInputSources() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return std::nullopt;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.input-sources", TRUE);
    if (!schema) return std::nullopt;
    const bool hasRecent = g_settings_schema_has_key(schema, "mru-sources");
    g_settings_schema_unref(schema);
    GSettings* settings = g_settings_new("org.gnome.desktop.input-sources");
    std::optional<std::string> text;
    for (const char* key : {"mru-sources", "sources"}) {
        if (!hasRecent && std::string_view(key) == "mru-sources") continue;
        GVariant* value = g_settings_get_value(settings, key);
        if (value && g_variant_n_children(value) > 0) {
            gchar* printed = g_variant_print(value, FALSE);
            text = printed;
            g_free(printed);
        }
        if (value) g_variant_unref(value);
        if (text) break;
    }
    g_object_unref(settings);
    return text;
}

bool desktopIs(const std::string& desktops, std::string_view name) {
    std::istringstream parts(desktops);
    std::string part;
    while (std::getline(parts, part, ':'))
        if (part == name) return true;
    return false;
}

}  // namespace

std::optional<KeyboardLayout> layoutFromGnomeSources(std::string_view text) {
    // Pairs of quoted strings: ('xkb', 'de+nodeadkeys').
    std::vector<std::string> quoted;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\'' && text[i] != '"') continue;
        const char quote = text[i];
        const std::size_t end = text.find(quote, i + 1);
        if (end == std::string_view::npos) break;
        quoted.emplace_back(text.substr(i + 1, end - i - 1));
        i = end;
    }
    for (std::size_t i = 0; i + 1 < quoted.size(); i += 2) {
        if (quoted[i] != "xkb") continue;
        const std::string& id = quoted[i + 1];
        const auto plus = id.find('+');
        KeyboardLayout layout;
        layout.layout = trimmed(id.substr(0, plus));
        if (plus != std::string::npos) layout.variant = trimmed(id.substr(plus + 1));
        if (!layout.layout.empty()) return layout;
    }
    return std::nullopt;
}

std::optional<KeyboardLayout> layoutFromKxkbrc(std::string_view text) {
    std::istringstream lines{std::string(text)};
    std::string line, group;
    std::string layouts, variants;
    bool use = true;
    while (std::getline(lines, line)) {
        const std::string t = trimmed(line);
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
            group = t.substr(1, t.size() - 2);
            continue;
        }
        if (group != "Layout") continue;
        const auto equals = t.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = trimmed(std::string_view(t).substr(0, equals));
        const std::string value = trimmed(std::string_view(t).substr(equals + 1));
        if (key == "LayoutList") layouts = value;
        if (key == "VariantList") variants = value;
        if (key == "Use") use = value != "false";
    }
    if (!use) return std::nullopt;
    return layoutOf(layouts, variants);
}

std::optional<KeyboardLayout> layoutFromDefaultKeyboard(std::string_view text) {
    const auto layouts = assignment(text, "XKBLAYOUT");
    if (!layouts) return std::nullopt;
    return layoutOf(*layouts, assignment(text, "XKBVARIANT").value_or(""));
}

KeyboardLayoutSources KeyboardLayoutSources::system() {
    KeyboardLayoutSources sources;
    sources.desktop = environment("XDG_CURRENT_DESKTOP").value_or("");
    sources.gnomeSources = gnomeInputSources;
    sources.kxkbrc = [] {
        const auto config = environment("XDG_CONFIG_HOME");
        const auto home = environment("HOME");
        if (!config && !home) return std::optional<std::string>();
        const std::filesystem::path folder = config ? std::filesystem::path(*config) : std::filesystem::path(*home) / ".config";
        return readFile(folder / "kxkbrc");
    };
    sources.defaultLayout = [] { return environment("XKB_DEFAULT_LAYOUT"); };
    sources.defaultVariant = [] { return environment("XKB_DEFAULT_VARIANT"); };
    sources.defaultKeyboard = [] { return readFile("/etc/default/keyboard"); };
    return sources;
}

KeyboardLayout desktopKeyboardLayout(const KeyboardLayoutSources& sources) {
    const auto from = [](const std::function<std::optional<std::string>()>& read, auto parse) {
        const auto text = read ? read() : std::nullopt;
        return text ? parse(*text) : std::nullopt;
    };
    if (desktopIs(sources.desktop, "GNOME") || desktopIs(sources.desktop, "Unity") ||
        desktopIs(sources.desktop, "Budgie") || desktopIs(sources.desktop, "Pantheon"))
        if (auto layout = from(sources.gnomeSources, layoutFromGnomeSources)) return *layout;
    if (desktopIs(sources.desktop, "KDE"))
        if (auto layout = from(sources.kxkbrc, layoutFromKxkbrc)) return *layout;
    if (const auto layouts = sources.defaultLayout ? sources.defaultLayout() : std::nullopt)
        if (auto layout = layoutOf(*layouts, sources.defaultVariant ? sources.defaultVariant().value_or("") : ""))
            return *layout;
    if (auto layout = from(sources.defaultKeyboard, layoutFromDefaultKeyboard)) return *layout;
    return KeyboardLayout{};
}

struct KeyNames::Keymap {
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    ~Keymap() {
        if (keymap) xkb_keymap_unref(keymap);
        if (context) xkb_context_unref(context);
    }
};

std::shared_ptr<KeyNames> KeyNames::make(const KeyboardLayout& layout) {
    auto keymap = std::make_unique<Keymap>();
    // No names from the environment: the layout asked for is the one compiled.
    keymap->context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    if (!keymap->context) return nullptr;
    xkb_context_set_log_level(keymap->context, XKB_LOG_LEVEL_CRITICAL);
    const xkb_rule_names names{"evdev", "pc105", layout.layout.c_str(), layout.variant.c_str(), ""};
    keymap->keymap = xkb_keymap_new_from_names(keymap->context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap->keymap) return nullptr;
    std::shared_ptr<KeyNames> made(new KeyNames);
    made->keymap_ = std::move(keymap);
    made->layout_ = layout;
    return made;
}

std::shared_ptr<KeyNames> KeyNames::makeOrUS(const KeyboardLayout& layout) {
    if (auto made = make(layout)) return made;
    return make(KeyboardLayout{});
}

KeyNames::~KeyNames() = default;

std::uint32_t KeyNames::unshiftedKeysym(std::uint32_t keycode) const {
    const xkb_keysym_t* syms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(keymap_->keymap, keycode, 0, 0, &syms);
    return count > 0 && syms ? syms[0] : 0;
}

}  // namespace qm
