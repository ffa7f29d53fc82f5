// The cursor log decoder: any bytes give events in time order with finite positions and a
// known kind, which encode and decode back to themselves; the clicks derived from them plan
// zooms that lie inside the recording in order.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/editing/auto_zoom.hpp"
#include "core/package/cursor_log.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto events = qm::CursorLogCodec::decode(std::span<const std::uint8_t>(data, size));
    QM_FUZZ_CHECK(events.size() <= size / qm::CursorLogCodec::recordSize);
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < events.size(); ++i) {
        QM_FUZZ_CHECK(std::isfinite(events[i].t) && std::isfinite(events[i].x) && std::isfinite(events[i].y));
        QM_FUZZ_CHECK(static_cast<int>(events[i].kind) <= 3);
        if (i > 0) QM_FUZZ_CHECK(events[i - 1].t <= events[i].t);
        qm::CursorLogCodec::encode(events[i], bytes);
    }
    QM_FUZZ_CHECK(qm::CursorLogCodec::decode(std::span<const std::uint8_t>(bytes)) == events);

    const qm::CursorLog log(events);
    const double duration = events.empty() ? 0 : std::min(events.back().t, 1e6);
    const auto zooms = qm::AutoZoomEngine::generate(log.clicks, duration, {1440, 900});
    for (std::size_t i = 0; i < zooms.size(); ++i) {
        QM_FUZZ_CHECK(zooms[i].start >= 0 && zooms[i].end <= duration);
        if (i > 0) QM_FUZZ_CHECK(zooms[i - 1].end <= zooms[i].start);
    }
    return 0;
}
