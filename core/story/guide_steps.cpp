#include "core/story/guide_steps.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core/model/text_cleaning.hpp"
#include "core/motion/timeline_mapper.hpp"
#include "core/package/cursor_log.hpp"
#include "core/package/element_log.hpp"
#include "core/package/key_log.hpp"

namespace qm {
namespace {

constexpr double kClickSpacing = 0.6;     // seconds between two kept clicks
constexpr double kShortcutDistance = 1.2;  // seconds a shortcut keeps from other steps
constexpr double kNarrationBefore = 6;     // seconds of speech before a step
constexpr double kNarrationAfter = 1.2;    // and after it
constexpr double kElementWindow = 0.12;    // seconds between a click and its element hit

struct Moment {
    double t;
    const ClickEvent* click;
    const KeyEvent* key;
};

}  // namespace

std::vector<GuideStep> GuideStepBuilder::steps(const Project& project, const std::vector<ClickEvent>& clicks,
                                               const std::vector<KeyEvent>& keys,
                                               const std::vector<ElementHit>& elements) {
    const TimelineMapper mapper = TimelineMapper(project.clips);
    std::vector<Moment> moments;

    std::optional<double> lastClick;
    for (const ClickEvent& click : clicks) {
        // A click outside the recorded picture (beside a recorded window or area, the recording
        // controls among them) shows nothing a reader could follow.
        if (click.button != 0 || !click.insideFrame() || !mapper.outputAtSource(click.t)) continue;
        if (lastClick && click.t - *lastClick < kClickSpacing) continue;
        lastClick = click.t;
        moments.push_back({click.t, &click, nullptr});
    }
    for (const KeyEvent& key : keys) {
        if (!key.hasCommandModifier() || key.repeat || !mapper.outputAtSource(key.t)) continue;
        const bool crowded = std::any_of(moments.begin(), moments.end(),
                                         [&](const Moment& m) { return std::abs(m.t - key.t) < kShortcutDistance; });
        if (!crowded) moments.push_back({key.t, nullptr, &key});
    }
    std::stable_sort(moments.begin(), moments.end(), [](const Moment& a, const Moment& b) { return a.t < b.t; });

    std::vector<const TranscriptWord*> words;
    if (project.transcript)
        for (const TranscriptWord& w : project.transcript->words)
            if (!w.isDeleted) words.push_back(&w);

    std::vector<GuideStep> out;
    for (std::size_t i = 0; i < moments.size(); ++i) {
        const Moment& m = moments[i];
        GuideStep step;
        step.number = static_cast<std::int64_t>(i) + 1;
        step.sourceTime = m.t;

        const double previousEnd = i == 0 ? 0.0 : moments[i - 1].t + kNarrationAfter;
        const double from = std::max(previousEnd, m.t - kNarrationBefore);
        const double to = m.t + kNarrationAfter;
        std::string narration;
        bool first = true;
        for (const TranscriptWord* w : words) {
            if (!(w->start >= from && w->start < to)) continue;
            narration += (first ? "" : " ") + w->text;
            first = false;
        }
        step.narration = trimmingWhitespace(narration);

        if (m.key) {
            step.shortcut = m.key->label();
            step.title = "Press " + *step.shortcut;
        } else {
            step.point = Point2{m.click->x, m.click->y};
            const auto hit = ElementHit::nearest(m.t, elements, kElementWindow);
            if (hit) {
                step.element = hit->rect;
                step.role = humanRole(hit->role);
                const std::string label = hit->label ? trimmingWhitespaceAndNewlines(*hit->label) : std::string();
                step.title = label.empty() ? "Click the " + *step.role : "Click \u201C" + label + "\u201D";
            } else {
                step.title = "Click near the " + positionPhrase(*step.point);
            }
        }
        out.push_back(std::move(step));
    }
    return out;
}

std::string GuideStepBuilder::humanRole(std::string_view role) {
    static const std::pair<std::string_view, std::string_view> table[] = {
        {"AXButton", "button"},
        {"AXPopUpButton", "pop-up menu"},
        {"AXMenuItem", "menu item"},
        {"AXMenuBarItem", "menu"},
        {"AXTextField", "text field"},
        {"AXTextArea", "text area"},
        {"AXCheckBox", "checkbox"},
        {"AXRadioButton", "option"},
        {"AXLink", "link"},
        {"AXTab", "tab"},
        {"AXRow", "row"},
        {"AXCell", "cell"},
        {"AXImage", "image"},
        {"AXStaticText", "text"},
        {"AXComboBox", "combo box"},
        {"AXSlider", "slider"},
        {"AXDisclosureTriangle", "disclosure arrow"},
        {"AXSearchField", "search field"},
    };
    for (const auto& [name, words] : table)
        if (name == role) return std::string(words);

    std::string_view rest = role.substr(0, 2) == "AX" ? role.substr(2) : role;
    std::string spaced;
    const auto length = static_cast<int32_t>(rest.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t begin = i;
        UChar32 c;
        U8_NEXT(rest.data(), i, length, c);
        if (c >= 0 && u_isUUppercase(c) && !spaced.empty()) spaced += ' ';
        spaced.append(rest.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(i - begin)));
    }
    return lowercased(spaced);
}

std::string GuideStepBuilder::positionPhrase(Point2 p) {
    const char* vertical = p.y < 0.33 ? "top" : p.y > 0.67 ? "bottom" : nullptr;
    const char* horizontal = p.x < 0.33 ? "left" : p.x > 0.67 ? "right" : nullptr;
    if (vertical && horizontal) return std::string(vertical) + " " + horizontal;
    if (vertical) return vertical;
    if (horizontal) return horizontal;
    return "middle";
}

}  // namespace qm
