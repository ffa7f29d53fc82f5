#include "core/editing/element_zoom.hpp"
#include "core/package/cursor_log.hpp"
#include "core/package/element_log.hpp"

#include <algorithm>
#include <cmath>

namespace qm::ElementAwareZoom {

std::optional<Rect2> focusRect(const std::vector<ElementHit>& hits) {
    if (hits.empty()) return std::nullopt;
    double minX = hits.front().rect.x;
    double minY = hits.front().rect.y;
    double maxX = hits.front().rect.maxX();
    double maxY = hits.front().rect.maxY();
    for (const ElementHit& h : hits) {
        minX = std::min(minX, h.rect.x);
        minY = std::min(minY, h.rect.y);
        maxX = std::max(maxX, h.rect.maxX());
        maxY = std::max(maxY, h.rect.maxY());
    }
    // Keep the first rectangle's own sizes where no other hit extends it, so a single hit (or
    // the same hit found twice) frames exactly its rectangle, without rounding.
    const Rect2& first = hits.front().rect;
    const bool sameX = minX == first.x && maxX == first.maxX();
    const bool sameY = minY == first.y && maxY == first.maxY();
    const Rect2 united{minX, minY, sameX ? first.width : maxX - minX, sameY ? first.height : maxY - minY};
    if (std::max(united.width, united.height) > 0.6) return hits.front().rect;
    return united;
}

double levelFor(const Rect2& rect, double base) {
    const double side = std::max(0.01, std::max(rect.width, rect.height));
    const double fit = 1 / (1.8 * side);
    const double upper = std::min(1.5 * base, 3.5);
    const double v = std::min(std::max(fit, 1.25), upper);
    return std::round(v * 10) / 10;
}

std::int64_t frameZooms(std::vector<ZoomSegment>& zooms, double baseLevel, const std::vector<ElementHit>& hits,
                        const std::vector<ClickEvent>& clicks) {
    if (hits.empty() || zooms.empty()) return 0;
    std::int64_t framed = 0;
    for (ZoomSegment& zoom : zooms) {
        if (zoom.mode != ZoomSegment::Mode::automatic || zoom.isUserEdited) continue;
        std::vector<ElementHit> found;
        for (const ClickEvent& click : clicks) {
            if (click.button != 0 || !(zoom.start <= click.t && click.t < zoom.end)) continue;
            if (auto hit = ElementHit::nearest(click.t, hits, clickMatchWindow)) found.push_back(std::move(*hit));
            if (found.size() == maxFramedHits) break;
        }
        const std::optional<Rect2> rect = focusRect(found);
        if (!rect) continue;
        zoom.elementRect = rect;
        if (zoom.style == ZoomSegment::Style::classic) zoom.level = levelFor(*rect, baseLevel);
        ++framed;
    }
    return framed;
}

}  // namespace qm::ElementAwareZoom

namespace qm {

std::int64_t frameZoomsToElements(Project& project, const std::vector<ElementHit>& hits,
                                  const std::vector<ClickEvent>& clicks) {
    return ElementAwareZoom::frameZooms(project.zooms, project.look.defaultZoomLevel, hits, clicks);
}

void clearElementFraming(Project& project) {
    for (ZoomSegment& zoom : project.zooms) zoom.elementRect.reset();
}

}  // namespace qm
