#pragma once
// Chooses the key presses the keystroke overlay shows and places them in output time:
// shortcuts always, single keys only when isolated and asked for; quick repeats of one
// shortcut are grouped into one label with a count.
#include <cstdint>
#include <string>
#include <vector>

#include "core/package/key_log.hpp"
#include "core/model/keystroke_settings.hpp"
#include "core/motion/timeline_mapper.hpp"

namespace qm {

struct DisplayedKeystroke {
    std::int64_t id = 0;      // index of the key event in the list given to the filter
    std::string label;        // the event's label
    std::string combo;        // the event's combo
    double sourceTime = 0;    // the event's time
    double start = 0;         // output time the label appears
    double end = 0;           // output time it disappears
    std::int64_t count = 1;   // presses the label stands for
    bool isDisabled = false;  // hidden by the user (by index or combo); kept in the list

    friend bool operator==(const DisplayedKeystroke&, const DisplayedKeystroke&) = default;
};

struct KeystrokeFilter {
    static constexpr double displayDuration = 1.2;     // seconds a label stays
    static constexpr double singleKeyIsolation = 0.6;  // seconds around a single key kept free
    static constexpr double groupingWindow = 0.8;      // a repeat this soon joins the label

    // The labels in the order of their events; labels never overlap. Does not look at
    // `enabled`, `size` or `showTimeline`: callers decide whether and how large to show them.
    static std::vector<DisplayedKeystroke> displayable(const std::vector<KeyEvent>& events,
                                                       const KeystrokeSettings& settings,
                                                       const TimelineMapper& mapper);
};

}  // namespace qm
