#pragma once
// Element-aware zoom framing: automatic zooms aimed at the interface elements the user
// clicked, with a level that fits the element.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/package/cursor_log.hpp"
#include "core/package/element_log.hpp"
#include "core/model/geometry.hpp"
#include "core/model/project.hpp"
#include "core/model/segments.hpp"

namespace qm {

namespace ElementAwareZoom {

// Seconds between a click and the logged element it belongs to.
inline constexpr double clickMatchWindow = 0.12;
// At most this many clicked elements frame one zoom.
inline constexpr std::size_t maxFramedHits = 3;

// The union of the hits' rectangles, or the first hit's rectangle alone when the union is
// larger than 0.6 in either direction; absent without hits.
std::optional<Rect2> focusRect(const std::vector<ElementHit>& hits);

// The zoom level that fits `rect`: 1 / (1.8 × its longer side), within 1.25 and
// min(1.5 × base, 3.5) (the upper bound wins), to one decimal.
double levelFor(const Rect2& rect, double base);

// Frames every automatic zoom the user has not edited on the elements hit by the primary
// clicks inside it: sets its elementRect and, for the classic style, its level (from
// `baseLevel`). Returns how many zooms were framed; zooms without a clicked element stay.
std::int64_t frameZooms(std::vector<ZoomSegment>& zooms, double baseLevel, const std::vector<ElementHit>& hits,
                        const std::vector<ClickEvent>& clicks);

}  // namespace ElementAwareZoom

// Frames the project's automatic zooms on the clicked elements, with the look's default
// zoom level as base; returns how many zooms were framed.
std::int64_t frameZoomsToElements(Project& project, const std::vector<ElementHit>& hits,
                                  const std::vector<ClickEvent>& clicks);
// Removes the element framing of every zoom, manual and edited ones included; levels stay.
void clearElementFraming(Project& project);

}  // namespace qm
