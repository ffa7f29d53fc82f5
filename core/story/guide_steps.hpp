#pragma once
// The numbered steps of a step-by-step guide, derived from a recording's clicks, shortcut
// key presses and the interface elements under the clicks, with the narration around
// each step. Stateless.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/package/cursor_log.hpp"
#include "core/package/element_log.hpp"
#include "core/model/geometry.hpp"
#include "core/package/key_log.hpp"
#include "core/model/project.hpp"

namespace qm {

struct GuideStep {
    std::int64_t number = 0;              // 1, 2, 3 ... in time order
    double sourceTime = 0;                // the click or key press, source seconds
    std::optional<Point2> point;          // the click position; absent for a key step
    std::optional<Rect2> element;         // the clicked element's frame, when one was found
    std::optional<std::string> role;      // the element's role in words
    std::optional<std::string> shortcut;  // the key combination; absent for a click step
    std::string narration;                // the words spoken around the step, maybe empty
    std::string title;                    // the instruction

    friend bool operator==(const GuideStep&, const GuideStep&) = default;
};

struct GuideStepBuilder {
    // One step per kept primary click inside the recorded area (at least 0.6 s after the last
    // kept one) and per shortcut (a held Ctrl, Alt or command modifier, not a repeat) more
    // than 1.2 s from every step before it; only moments that stay in the edit count. In time
    // order.
    static std::vector<GuideStep> steps(const Project& project, const std::vector<ClickEvent>& clicks,
                                        const std::vector<KeyEvent>& keys, const std::vector<ElementHit>& elements);

    // An accessibility role name in lower-case words ("AXPopUpButton" gives "pop-up menu",
    // "AXSplitGroup" gives "split group").
    static std::string humanRole(std::string_view role);

    // Where a point of the frame lies: "top left", "bottom", "right", "middle" ...
    static std::string positionPhrase(Point2 point);
};

}  // namespace qm
