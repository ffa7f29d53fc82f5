// The key log decoder and everything that reads its events: display texts, the keystroke
// filter and typing detection. Decoded events write and read back as themselves.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/package/key_log.hpp"
#include "core/editing/keystroke_filter.hpp"
#include "core/editing/typing_detector.hpp"
#include "fuzz_check.hpp"
#include "core/motion/timeline_mapper.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto events = qm::KeyLogCodec::decode(bytes);
    std::string file;
    for (std::size_t i = 0; i < events.size(); ++i) {
        (void)events[i].label();
        (void)events[i].combo();
        if (i > 0) QM_FUZZ_CHECK(events[i - 1].t <= events[i].t);
        const auto line = qm::KeyLogCodec::encodeLine(events[i]);
        QM_FUZZ_CHECK(line.has_value());  // whatever was read can be written
        file += *line;
    }
    QM_FUZZ_CHECK(qm::KeyLogCodec::decode(file) == events);

    qm::Clip clip;
    clip.sourceEnd = 1e6;
    const qm::TimelineMapper mapper({clip});
    qm::KeystrokeSettings settings;
    settings.showSingleKeys = size % 2 == 0;
    const auto shown = qm::KeystrokeFilter::displayable(events, settings, mapper);
    for (std::size_t i = 1; i < shown.size(); ++i) QM_FUZZ_CHECK(shown[i - 1].end <= shown[i].start);
    for (const auto& s : qm::TypingDetector::detect(events))
        QM_FUZZ_CHECK(s.suggestedSpeed >= 2 && s.suggestedSpeed <= 4);
    return 0;
}
