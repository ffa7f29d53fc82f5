#include "core/editing/keystroke_filter.hpp"
#include "core/motion/timeline_mapper.hpp"
#include "core/package/key_log.hpp"

namespace qm {

std::vector<DisplayedKeystroke> KeystrokeFilter::displayable(const std::vector<KeyEvent>& events,
                                                             const KeystrokeSettings& settings,
                                                             const TimelineMapper& mapper) {
    std::vector<DisplayedKeystroke> out;
    const std::size_t n = events.size();
    for (std::size_t i = 0; i < n; ++i) {
        const KeyEvent& e = events[i];
        if (!e.hasCommandModifier()) {
            const bool isolatedBefore = i == 0 || e.t - events[i - 1].t > singleKeyIsolation;
            const bool isolatedAfter = i + 1 == n || events[i + 1].t - e.t > singleKeyIsolation;
            if (!settings.showSingleKeys || e.repeat || !isolatedBefore || !isolatedAfter) continue;
        }
        const std::optional<double> output = mapper.outputAtSource(e.t);
        if (!output) continue;  // the moment was cut out of the video
        const auto index = static_cast<std::int64_t>(i);
        std::string combo = e.combo();
        const bool disabled = settings.disabledEventIDs.count(index) > 0 || settings.disabledCombos.count(combo) > 0;
        if (!out.empty()) {
            DisplayedKeystroke& last = out.back();
            if (last.combo == combo && (*output - last.start < groupingWindow || e.repeat)) {
                last.count += 1;
                last.end = *output + displayDuration;
                continue;
            }
            if (last.end > *output) last.end = *output;
        }
        out.push_back({index, e.label(), std::move(combo), e.t, *output, *output + displayDuration, 1, disabled});
    }
    return out;
}

}  // namespace qm
