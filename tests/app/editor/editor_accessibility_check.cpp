// The editor window as a screen-reader user meets it: the program runs on a private X display
// with the accessibility bus, and this test reads its tree through AT-SPI and walks its Tab
// cycle with real key presses. Every control has a name and the role it has; Tab reaches
// every control of the top bar, the inspector, the stage, the timeline's toolbar and the
// timeline, in reading order.
#include <gtest/gtest.h>

#include <atspi/atspi.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/wait.hpp"

namespace {

std::string bin() {
    const char* dir = std::getenv("QM_BIN_DIR");
    return dir ? dir : QM_BIN_DIR;
}

// One element as the bus describes it.
struct Element {
    AtspiRole role = ATSPI_ROLE_INVALID;
    std::string roleName;
    std::string name;
    std::string description;
    bool focusable = false;
    bool focused = false;
    int x = 0, y = 0, width = 0, height = 0;

    std::string shown() const {
        return roleName + " '" + name + "' (" + description + ") at " + std::to_string(x) + "," + std::to_string(y);
    }
};

std::string take(gchar* text) {
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

Element describe(AtspiAccessible* object) {
    Element e;
    e.role = atspi_accessible_get_role(object, nullptr);
    e.roleName = take(atspi_accessible_get_role_name(object, nullptr));
    e.name = take(atspi_accessible_get_name(object, nullptr));
    e.description = take(atspi_accessible_get_description(object, nullptr));
    if (AtspiStateSet* states = atspi_accessible_get_state_set(object)) {
        e.focusable = atspi_state_set_contains(states, ATSPI_STATE_FOCUSABLE);
        e.focused = atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
        g_object_unref(states);
    }
    if (AtspiComponent* component = atspi_accessible_get_component_iface(object)) {
        if (AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr)) {
            e.x = r->x, e.y = r->y, e.width = r->width, e.height = r->height;
            g_free(r);
        }
        g_object_unref(component);
    }
    return e;
}

bool hasState(AtspiAccessible* object, AtspiStateType state) {
    AtspiStateSet* states = atspi_accessible_get_state_set(object);
    if (!states) return false;
    const bool on = atspi_state_set_contains(states, state);
    g_object_unref(states);
    return on;
}

bool showing(AtspiAccessible* object) { return hasState(object, ATSPI_STATE_SHOWING); }

// Every showing element under `object`, depth first.
void collect(AtspiAccessible* object, std::vector<Element>& out) {
    if (!showing(object)) return;
    out.push_back(describe(object));
    const int count = atspi_accessible_get_child_count(object, nullptr);
    for (int i = 0; i < count; ++i) {
        if (AtspiAccessible* child = atspi_accessible_get_child_at_index(object, i, nullptr)) {
            collect(child, out);
            g_object_unref(child);
        }
    }
}

// The program's application object on the bus, by its process id.
AtspiAccessible* applicationOf(pid_t pid) {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    AtspiAccessible* found = nullptr;
    const int count = atspi_accessible_get_child_count(desktop, nullptr);
    for (int i = 0; i < count && !found; ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (!app) continue;
        if (atspi_accessible_get_process_id(app, nullptr) == static_cast<guint>(pid)) found = app;
        else g_object_unref(app);
    }
    g_object_unref(desktop);
    return found;
}

using qm::test::waitFor;

bool interactive(AtspiRole role) {
    switch (role) {
    case ATSPI_ROLE_PUSH_BUTTON:
    case ATSPI_ROLE_TOGGLE_BUTTON:
    case ATSPI_ROLE_CHECK_BOX:
    case ATSPI_ROLE_RADIO_BUTTON:
    case ATSPI_ROLE_PAGE_TAB:
    case ATSPI_ROLE_SLIDER:
    case ATSPI_ROLE_COMBO_BOX:
    case ATSPI_ROLE_SPIN_BUTTON:
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_MENU_ITEM: return true;
    default: return false;
    }
}

class EditorAccessibility : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qm-a11y-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        package_ = folder_ / "Walkthrough.qmproj";
        const std::string make = "'" + bin() + "/qm-sample' '" + package_.string() +
                                 "' --duration 4 --size 640x400 >/dev/null 2>&1";
        ASSERT_EQ(std::system(make.c_str()), 0);
        pid_ = ::fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            // The toolkit shows its tree on the bus for every program, not only with a screen
            // reader running.
            ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
            ::unsetenv("QT_QPA_PLATFORM");
            const std::string program = bin() + "/quillmere";
            ::execl(program.c_str(), program.c_str(), "--open", package_.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ASSERT_EQ(atspi_init() >= 0, true);
        ASSERT_TRUE(waitFor([&] {
            app_ = app_ ? app_ : applicationOf(pid_);
            if (!app_) return false;
            std::vector<Element> all;
            collect(app_, all);
            for (const Element& e : all)
                if (e.role == ATSPI_ROLE_PUSH_BUTTON && e.name == "Export") return true;
            return false;
        })) << "the editor window never appeared on the accessibility bus";
    }

    void TearDown() override {
        if (app_) g_object_unref(app_);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::vector<Element> tree() {
        std::vector<Element> all;
        collect(app_, all);
        return all;
    }

    std::optional<Element> focused() {
        for (const Element& e : tree())
            if (e.focused) return e;
        return std::nullopt;
    }

    std::filesystem::path folder_;
    std::filesystem::path package_;
    pid_t pid_ = -1;
    AtspiAccessible* app_ = nullptr;
};

// The showing page tabs, each with its object (to press it), in order.
std::vector<std::pair<std::string, AtspiAccessible*>> pageTabsOf(AtspiAccessible* object) {
    std::vector<std::pair<std::string, AtspiAccessible*>> out;
    if (!showing(object)) return out;
    if (atspi_accessible_get_role(object, nullptr) == ATSPI_ROLE_PAGE_TAB) {
        out.emplace_back(take(atspi_accessible_get_name(object, nullptr)), static_cast<AtspiAccessible*>(g_object_ref(object)));
        return out;
    }
    const int count = atspi_accessible_get_child_count(object, nullptr);
    for (int i = 0; i < count; ++i) {
        if (AtspiAccessible* child = atspi_accessible_get_child_at_index(object, i, nullptr)) {
            for (auto& tab : pageTabsOf(child)) out.push_back(tab);
            g_object_unref(child);
        }
    }
    return out;
}

bool selected(AtspiAccessible* object) { return hasState(object, ATSPI_STATE_SELECTED); }

// Every page of the inspector in turn, pressed as a screen reader presses a tab.
TEST_F(EditorAccessibility, EveryControlOfEveryPageHasANameAndItsRole) {
    const auto tabs = pageTabsOf(app_);
    EXPECT_EQ(tabs.size(), 9u) << "the inspector's nine tabs are page tabs";
    std::vector<std::string> unnamed;
    std::set<std::string> radioButtons;
    const auto check = [&](const std::string& page) {
        for (const Element& e : tree()) {
            const bool control = interactive(e.role) || (e.focusable && e.role != ATSPI_ROLE_FRAME);
            if (control && e.name.empty()) unnamed.push_back(page + ": " + e.shown());
            if (e.role == ATSPI_ROLE_RADIO_BUTTON) radioButtons.insert(e.name);
            // The inspector's tabs are page tabs, never check boxes.
            if (e.role == ATSPI_ROLE_CHECK_BOX) {
                for (const auto& [name, object] : tabs) EXPECT_NE(e.name, name) << "an inspector tab shows as a check box";
            }
        }
    };
    for (const auto& [name, object] : tabs) {
        AtspiAction* action = atspi_accessible_get_action_iface(object);
        ASSERT_NE(action, nullptr) << name << " cannot be pressed";
        EXPECT_TRUE(atspi_action_do_action(action, 0, nullptr)) << name;
        g_object_unref(action);
        EXPECT_TRUE(waitFor([&, object = object] { return selected(object); }, std::chrono::seconds(10)))
            << name << " is not shown as the selected tab";
        check(name);
    }
    for (const auto& [name, object] : tabs) g_object_unref(object);
    std::string list;
    for (const std::string& line : unnamed) list += "\n  " + line;
    EXPECT_TRUE(unnamed.empty()) << "controls without a name:" << list;
    // The background's segmented control: one of four, as radio buttons.
    for (const char* segment : {"Wallpaper", "Gradient", "Color", "Image"})
        EXPECT_TRUE(radioButtons.count(segment)) << segment;
}

TEST_F(EditorAccessibility, TabReachesEveryControlInReadingOrder) {
    std::vector<Element> cycle;
    std::optional<std::string> first;
    std::string previous;
    for (int press = 0; press < 200; ++press) {
        ASSERT_EQ(std::system("xdotool key Tab"), 0);
        std::optional<Element> now;
        // The focus moves to the next control; the bus reports it a moment later.
        ASSERT_TRUE(waitFor(
            [&] {
                now = focused();
                return now && now->shown() != previous;
            },
            std::chrono::seconds(10)))
            << "Tab did not move the focus after " << previous;
        previous = now->shown();
        const std::string key = now->roleName + "|" + now->name + "|" + now->description;
        if (first && key == *first) break;
        if (!first) first = key;
        cycle.push_back(*now);
    }
    ASSERT_FALSE(cycle.empty());
    std::string shown;
    for (const Element& e : cycle) shown += "\n  " + e.shown();
    for (const Element& e : cycle) EXPECT_FALSE(e.name.empty()) << "a Tab stop without a name:" << shown;

    // Every part of the window is reached.
    std::set<std::string> names;
    for (const Element& e : cycle) names.insert(e.name);
    for (const char* wanted : {"Projects", "Export", "Copy", "Presets", "Frame & background", "Chapters & publishing",
                               "Padding", "Crop", "Split", "Add zoom", "Tidy up", "Play / pause (Space)",
                               "Next edit", "Timeline zoom", "Fit", "Timeline"})
        EXPECT_TRUE(names.count(wanted)) << wanted << " is not in the Tab cycle:" << shown;

    // Reading order: the top bar from left to right, then the inspector's tabs, its page and
    // the stage's controls, then the timeline's toolbar from left to right, then the timeline.
    const auto at = [&](const std::string& name) {
        for (std::size_t i = 0; i < cycle.size(); ++i)
            if (cycle[i].name == name) return i;
        return cycle.size();
    };
    const int tabsX = cycle[std::min(at("Frame & background"), cycle.size() - 1)].x;
    const int splitY = cycle[std::min(at("Split"), cycle.size() - 1)].y;
    const auto part = [&](const Element& e) {
        if (e.name == "Timeline") return 4;
        if (e.y >= splitY - 8) return 3;
        if (e.role == ATSPI_ROLE_PAGE_TAB || e.x <= tabsX + 8) return 1;
        if (e.y < cycle[at("Frame & background")].y - 4) return 0;
        return 2;
    };
    // The cycle starts where the focus happened to be: it is read from the top bar's first stop.
    std::size_t start = 0;
    for (std::size_t i = 0; i < cycle.size(); ++i) {
        if (part(cycle[i]) == 0 && part(cycle[(i + cycle.size() - 1) % cycle.size()]) != 0) start = i;
    }
    int lastPart = 0, lastX = -1;
    for (std::size_t n = 0; n < cycle.size(); ++n) {
        const Element& e = cycle[(start + n) % cycle.size()];
        const int p = part(e);
        EXPECT_GE(p, lastPart) << e.shown() << " comes after a later part of the window:" << shown;
        if (p != lastPart) lastX = -1;
        // The bars read from left to right.
        if (p == 0 || p == 3) {
            EXPECT_GE(e.x, lastX) << e.shown() << " is left of the stop before it:" << shown;
            lastX = e.x;
        }
        lastPart = std::max(lastPart, p);
    }
}

}  // namespace

