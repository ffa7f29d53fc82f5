#include <atspi/atspi.h>
#include <dbus/dbus.h>
#include <poll.h>

#include <array>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/input/accessibility.hpp"

namespace qm {

namespace {

// One lock for every call into libatspi, which is not made for several threads at once. It
// lives as long as the process: the thread that reads the bus never ends.
std::mutex& atspiLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

// libatspi hands its bus connection to the default main context, which the application's
// event loop runs on the main thread: the library's message handlers (its caches, the apps it
// knows) would run there, unlocked, beside the calls made here under the lock. The connection
// gets a context of its own instead, run only under the lock: before each question (what came
// in since) and by a thread that reads the bus while nobody asks.
GMainContext* atspiContext() {
    static GMainContext* context = g_main_context_new();
    return context;
}

// Handles what the bus delivered so far; under the lock. A bounded number of rounds, so that
// a flood of messages never holds the lock for good.
void runDelivered() {
    for (int round = 0; round < 256 && g_main_context_iteration(atspiContext(), FALSE); ++round) {
    }
}

void readBus(int fd) {
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        // The timeout also runs what other threads' calls read off the socket meanwhile.
        if (::poll(&ready, 1, 1000) > 0 && (ready.revents & (POLLERR | POLLHUP | POLLNVAL))) return;
        std::lock_guard guard(atspiLock());
        runDelivered();
    }
}

// The stored role name of an AT-SPI role; a text entry is a field or an area by its state.
std::string storedRole(AtspiRole role, bool multiLine) {
    static const std::array<std::pair<AtspiRole, const char*>, 40> table{{
        {ATSPI_ROLE_PUSH_BUTTON, "AXButton"},        {ATSPI_ROLE_PUSH_BUTTON_MENU, "AXMenuButton"},
        {ATSPI_ROLE_TOGGLE_BUTTON, "AXCheckBox"},    {ATSPI_ROLE_LINK, "AXLink"},
        {ATSPI_ROLE_MENU_ITEM, "AXMenuItem"},        {ATSPI_ROLE_CHECK_MENU_ITEM, "AXMenuItem"},
        {ATSPI_ROLE_RADIO_MENU_ITEM, "AXMenuItem"},  {ATSPI_ROLE_MENU, "AXMenuBarItem"},
        {ATSPI_ROLE_MENU_BAR, "AXMenuBar"},          {ATSPI_ROLE_CHECK_BOX, "AXCheckBox"},
        {ATSPI_ROLE_RADIO_BUTTON, "AXRadioButton"},  {ATSPI_ROLE_COMBO_BOX, "AXPopUpButton"},
        {ATSPI_ROLE_PASSWORD_TEXT, "AXSecureTextField"}, {ATSPI_ROLE_SLIDER, "AXSlider"},
        {ATSPI_ROLE_PAGE_TAB, "AXTab"},              {ATSPI_ROLE_TABLE_CELL, "AXCell"},
        {ATSPI_ROLE_TABLE_ROW, "AXRow"},             {ATSPI_ROLE_LIST_ITEM, "AXRow"},
        {ATSPI_ROLE_TREE_ITEM, "AXRow"},             {ATSPI_ROLE_SPIN_BUTTON, "AXIncrementor"},
        {ATSPI_ROLE_COLOR_CHOOSER, "AXColorWell"},   {ATSPI_ROLE_LABEL, "AXStaticText"},
        {ATSPI_ROLE_STATIC, "AXStaticText"},         {ATSPI_ROLE_WINDOW, "AXWindow"},
        {ATSPI_ROLE_FRAME, "AXWindow"},              {ATSPI_ROLE_DIALOG, "AXWindow"},
        {ATSPI_ROLE_APPLICATION, "AXApplication"},   {ATSPI_ROLE_DOCUMENT_WEB, "AXWebArea"},
        {ATSPI_ROLE_SCROLL_PANE, "AXScrollArea"},    {ATSPI_ROLE_SPLIT_PANE, "AXSplitGroup"},
        {ATSPI_ROLE_LIST, "AXList"},                 {ATSPI_ROLE_LIST_BOX, "AXList"},
        {ATSPI_ROLE_TABLE, "AXTable"},               {ATSPI_ROLE_TREE_TABLE, "AXTable"},
        {ATSPI_ROLE_TREE, "AXOutline"},              {ATSPI_ROLE_DOCUMENT_FRAME, "AXDocument"},
        {ATSPI_ROLE_DOCUMENT_TEXT, "AXDocument"},    {ATSPI_ROLE_TOOL_BAR, "AXToolbar"},
        {ATSPI_ROLE_PAGE_TAB_LIST, "AXTabGroup"},    {ATSPI_ROLE_IMAGE, "AXImage"},
    }};
    if (role == ATSPI_ROLE_TEXT || role == ATSPI_ROLE_ENTRY) return multiLine ? "AXTextArea" : "AXTextField";
    for (const auto& [r, name] : table)
        if (r == role) return name;
    if (role == ATSPI_ROLE_PANEL || role == ATSPI_ROLE_FILLER) return "AXGroup";
    return "AXUnknown";
}

std::optional<std::string> takeText(gchar* text) {
    if (!text) return std::nullopt;
    std::string out = text;
    g_free(text);
    return out;
}

bool hasState(AtspiAccessible* object, AtspiStateType state) {
    AtspiStateSet* set = atspi_accessible_get_state_set(object);
    if (!set) return false;
    const bool has = atspi_state_set_contains(set, state);
    g_object_unref(set);
    return has;
}

class AtspiElement final : public AccessibleElement {
public:
    explicit AtspiElement(AtspiAccessible* object) : object_(object) {}  // takes the reference
    ~AtspiElement() override { g_object_unref(object_); }

    std::string role() const override {
        std::lock_guard guard(atspiLock());
        GError* error = nullptr;
        const AtspiRole role = atspi_accessible_get_role(object_, &error);
        if (error) {
            g_error_free(error);
            return {};
        }
        return storedRole(role, hasState(object_, ATSPI_STATE_MULTI_LINE));
    }

    std::optional<std::string> stringAttribute(std::string_view name) const override {
        std::lock_guard guard(atspiLock());
        GError* error = nullptr;
        std::optional<std::string> value;
        if (name == "AXTitle") {
            value = takeText(atspi_accessible_get_name(object_, &error));
        } else if (name == "AXDescription") {
            value = takeText(atspi_accessible_get_description(object_, &error));
        } else if (name == "AXPlaceholderValue") {
            if (GHashTable* attributes = atspi_accessible_get_attributes(object_, &error)) {
                if (auto* text = static_cast<const gchar*>(g_hash_table_lookup(attributes, "placeholder-text")))
                    value = std::string(text);
                g_hash_table_unref(attributes);
            }
        } else if (name == "AXValue") {
            // Read only for static texts (the caller never asks a field for its contents).
            if (AtspiText* text = atspi_accessible_get_text_iface(object_)) {
                value = takeText(atspi_text_get_text(text, 0, -1, &error));
                g_object_unref(text);
            }
            if (!value || value->empty()) {
                if (error) g_clear_error(&error);
                value = takeText(atspi_accessible_get_name(object_, &error));
            }
        }
        if (error) {
            g_error_free(error);
            return std::nullopt;
        }
        return value;
    }

    std::unique_ptr<AccessibleElement> parent() const override {
        std::lock_guard guard(atspiLock());
        GError* error = nullptr;
        AtspiAccessible* parent = atspi_accessible_get_parent(object_, &error);
        if (error) {
            g_error_free(error);
            if (parent) g_object_unref(parent);
            return nullptr;
        }
        if (!parent) return nullptr;
        return std::make_unique<AtspiElement>(parent);
    }

    std::optional<Rect2> frame() const override {
        std::lock_guard guard(atspiLock());
        AtspiComponent* component = atspi_accessible_get_component_iface(object_);
        if (!component) return std::nullopt;
        GError* error = nullptr;
        AtspiRect* rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
        g_object_unref(component);
        if (error || !rect) {
            if (error) g_error_free(error);
            if (rect) g_free(rect);
            return std::nullopt;
        }
        Rect2 out{static_cast<double>(rect->x), static_cast<double>(rect->y), static_cast<double>(rect->width),
                  static_cast<double>(rect->height)};
        g_free(rect);
        return out;
    }

private:
    AtspiAccessible* object_;
};

// The child of `object` at a screen point, or null.
AtspiAccessible* childAtPoint(AtspiAccessible* object, int x, int y) {
    AtspiComponent* component = atspi_accessible_get_component_iface(object);
    if (!component) return nullptr;
    GError* error = nullptr;
    AtspiAccessible* child = atspi_component_get_accessible_at_point(component, x, y, ATSPI_COORD_TYPE_SCREEN, &error);
    g_object_unref(component);
    if (error) {
        g_error_free(error);
        if (child) g_object_unref(child);
        return nullptr;
    }
    return child;
}

bool containsPoint(AtspiAccessible* object, int x, int y) {
    AtspiComponent* component = atspi_accessible_get_component_iface(object);
    if (!component) return false;
    GError* error = nullptr;
    const bool inside = atspi_component_contains(component, x, y, ATSPI_COORD_TYPE_SCREEN, &error);
    g_object_unref(component);
    if (error) {
        g_error_free(error);
        return false;
    }
    return inside;
}

class AtspiAccessibility final : public Accessibility {
public:
    explicit AtspiAccessibility(std::function<std::set<std::int64_t>()> placed) : placed_(std::move(placed)) {}
    ~AtspiAccessibility() override {
        std::lock_guard guard(atspiLock());
        if (lastFocus_) g_object_unref(lastFocus_);
    }

    std::unique_ptr<AccessibleElement> elementAtPoint(Point2 point) override {
        const std::optional<std::set<std::int64_t>> placed = placed_ ? std::optional(placed_()) : std::nullopt;
        std::lock_guard guard(atspiLock());
        runDelivered();
        const int x = static_cast<int>(point.x), y = static_cast<int>(point.y);
        AtspiAccessible* desktop = atspi_get_desktop(0);
        if (!desktop) return nullptr;
        AtspiAccessible* found = nullptr;
        GError* error = nullptr;
        const int apps = atspi_accessible_get_child_count(desktop, &error);
        if (error) g_clear_error(&error);
        // The showing, active top-level windows first: the one the click went to.
        for (int pass = 0; pass < 2 && !found; ++pass)
            for (int a = 0; a < apps && !found; ++a) {
                AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, a, &error);
                if (error) g_clear_error(&error);
                if (!app) continue;
                if (placed) {
                    const std::int64_t pid = atspi_accessible_get_process_id(app, &error);
                    if (error) g_clear_error(&error);
                    if (!placed->count(pid)) {
                        g_object_unref(app);
                        continue;
                    }
                }
                const int windows = atspi_accessible_get_child_count(app, &error);
                if (error) g_clear_error(&error);
                for (int w = 0; w < windows && !found; ++w) {
                    AtspiAccessible* window = atspi_accessible_get_child_at_index(app, w, &error);
                    if (error) g_clear_error(&error);
                    if (!window) continue;
                    const bool wanted = pass == 1 || hasState(window, ATSPI_STATE_ACTIVE);
                    if (wanted && hasState(window, ATSPI_STATE_SHOWING) && containsPoint(window, x, y))
                        found = window;
                    else
                        g_object_unref(window);
                }
                g_object_unref(app);
            }
        g_object_unref(desktop);
        if (!found) return nullptr;
        // Down to the deepest element at the point.
        for (int depth = 0; depth < 32; ++depth) {
            AtspiAccessible* child = childAtPoint(found, x, y);
            if (!child || child == found) {
                if (child) g_object_unref(child);
                break;
            }
            g_object_unref(found);
            found = child;
        }
        return std::make_unique<AtspiElement>(found);
    }

    std::optional<bool> focusIsSecure() override {
        std::lock_guard guard(atspiLock());
        // The focus as the bus last told it.
        runDelivered();
        // The element focused at the last key press usually still is.
        if (lastFocus_ && hasState(lastFocus_, ATSPI_STATE_FOCUSED)) return isPassword(lastFocus_);
        if (lastFocus_) g_object_unref(lastFocus_);
        lastFocus_ = nullptr;
        AtspiAccessible* desktop = atspi_get_desktop(0);
        if (!desktop) return std::nullopt;
        GError* error = nullptr;
        const int apps = atspi_accessible_get_child_count(desktop, &error);
        if (error) {
            g_error_free(error);
            g_object_unref(desktop);
            return std::nullopt;
        }
        int budget = 4000;  // elements looked at before the focus counts as unknown
        bool exhausted = false;
        for (int a = 0; a < apps && !lastFocus_ && !exhausted; ++a) {
            AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, a, &error);
            if (error) g_clear_error(&error);
            if (!app) continue;
            const int windows = atspi_accessible_get_child_count(app, &error);
            if (error) g_clear_error(&error);
            for (int w = 0; w < windows && !lastFocus_ && !exhausted; ++w) {
                AtspiAccessible* window = atspi_accessible_get_child_at_index(app, w, &error);
                if (error) g_clear_error(&error);
                if (!window) continue;
                if (hasState(window, ATSPI_STATE_ACTIVE)) lastFocus_ = findFocused(window, budget);
                exhausted = budget <= 0;
                g_object_unref(window);
            }
            g_object_unref(app);
        }
        g_object_unref(desktop);
        if (lastFocus_) return isPassword(lastFocus_);
        // Nothing on the bus holds the focus: the keys go to an application that is hidden from
        // accessibility (a terminal, a toolkit without a bridge), which may well be asking for
        // a password. Its field cannot be told, so it is not taken for a plain one.
        return std::nullopt;
    }

private:
    static bool isPassword(AtspiAccessible* object) {
        GError* error = nullptr;
        const AtspiRole role = atspi_accessible_get_role(object, &error);
        if (error) {
            g_error_free(error);
            return true;  // cannot tell: treated as secret
        }
        return role == ATSPI_ROLE_PASSWORD_TEXT;
    }

    // A reference to the focused element below `object`, or null.
    static AtspiAccessible* findFocused(AtspiAccessible* object, int& budget) {
        if (--budget < 0) return nullptr;
        if (hasState(object, ATSPI_STATE_FOCUSED)) return static_cast<AtspiAccessible*>(g_object_ref(object));
        GError* error = nullptr;
        const int count = atspi_accessible_get_child_count(object, &error);
        if (error) {
            g_error_free(error);
            return nullptr;
        }
        for (int i = 0; i < count && budget > 0; ++i) {
            AtspiAccessible* child = atspi_accessible_get_child_at_index(object, i, &error);
            if (error) g_clear_error(&error);
            if (!child) continue;
            AtspiAccessible* focused = hasState(child, ATSPI_STATE_SHOWING) ? findFocused(child, budget) : nullptr;
            g_object_unref(child);
            if (focused) return focused;
        }
        return nullptr;
    }

    std::function<std::set<std::int64_t>()> placed_;
    AtspiAccessible* lastFocus_ = nullptr;
};

}  // namespace

std::shared_ptr<Accessibility> openAtspiAccessibility(std::function<std::set<std::int64_t>()> placedApplications) {
    std::lock_guard guard(atspiLock());
    // libatspi connects once per process. When no accessibility bus could be reached its
    // first initialisation fails and every later one reports "already initialised", yet any
    // call that needs the bus then ends the process (the library aborts when it has no
    // connection). So the first outcome holds for the rest of the run.
    enum class BusState { untried, connected, unreachable };
    static BusState state = BusState::untried;
    if (state == BusState::untried) {
        state = atspi_init() > 1 ? BusState::unreachable : BusState::connected;
        if (state == BusState::connected) {
            atspi_set_timeout(250, 250);
            atspi_set_main_context(atspiContext());
            int fd = -1;
            if (DBusConnection* bus = atspi_get_a11y_bus(); bus && dbus_connection_get_unix_fd(bus, &fd) && fd >= 0)
                std::thread([fd] { readBus(fd); }).detach();
        }
    }
    if (state != BusState::connected) return nullptr;
    // The registry must run on the bus: asked for its desktop without one, the library writes
    // warnings to standard error on every take.
    DBusConnection* bus = atspi_get_a11y_bus();
    if (!bus || !dbus_bus_name_has_owner(bus, "org.a11y.atspi.Registry", nullptr)) return nullptr;
    // The registry must answer: without an accessibility bus the desktop has no children to give.
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop) return nullptr;
    GError* error = nullptr;
    atspi_accessible_get_child_count(desktop, &error);
    g_object_unref(desktop);
    if (error) {
        g_error_free(error);
        return nullptr;
    }
    return std::make_shared<AtspiAccessibility>(std::move(placedApplications));
}

}  // namespace qm
