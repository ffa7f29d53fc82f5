// The clicked-element log decoder and element-aware framing over what it reads. Decoded
// hits write and read back as themselves.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/package/element_log.hpp"
#include "core/editing/element_zoom.hpp"
#include "fuzz_check.hpp"
#include "core/package/cursor_log.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto hits = qm::ElementLogCodec::decode(bytes);
    std::string file;
    std::vector<qm::ClickEvent> clicks;
    for (const auto& hit : hits) {
        const auto line = qm::ElementLogCodec::encodeLine(hit);
        QM_FUZZ_CHECK(line.has_value());
        file += *line;
        clicks.push_back({hit.t, hit.rect.midX(), hit.rect.midY(), 0});
    }
    QM_FUZZ_CHECK(qm::ElementLogCodec::decode(file) == hits);

    std::vector<qm::ZoomSegment> zooms(1);
    zooms[0].start = hits.empty() ? 0 : hits.front().t;
    zooms[0].end = hits.empty() ? 1 : hits.back().t + 1;
    const auto framed = qm::ElementAwareZoom::frameZooms(zooms, 2, hits, clicks);
    QM_FUZZ_CHECK(framed == 0 || zooms[0].elementRect.has_value());
    return 0;
}
