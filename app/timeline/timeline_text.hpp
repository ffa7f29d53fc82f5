#pragma once
// The words and symbol names the timeline draws on its blocks: clip labels, speeds, zoom,
// mask and callout texts, and the nearest filmstrip frame to a time.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/model/callout.hpp"
#include "core/model/clip.hpp"
#include "core/model/segments.hpp"

namespace qm {

// "2×" for a whole speed, else two significant digits ("0.25×", "1.5×", "1.2×").
std::string timelineSpeedLabel(double speed);
// The clip's pill: "12s · 2× · 50%"; the speed and volume only when they are not 1.
std::string timelineClipLabel(const Clip& clip);
// "2× · Manual", "Lens 1.3× · Auto".
std::string timelineZoomText(const ZoomSegment& zoom);
std::string timelineZoomSymbol(const ZoomSegment& zoom);
std::string timelineMaskText(const MaskSegment& mask);
std::string timelineMaskSymbol(const MaskSegment& mask);
std::string timelineCalloutText(const CalloutSegment& callout);
std::string timelineCalloutSymbol(const CalloutSegment& callout);
std::string timelineLayoutText(CameraLayout layout);
// The first letter lower-cased unless the first word is all capitals ("API key" stays).
std::string lowercasingFirstLetter(const std::string& text);
// The index of the filmstrip frame nearest `t` among ascending `times`; ties go to the later.
std::optional<std::size_t> nearestThumbnailIndex(const std::vector<double>& times, double t);

// The longest start of `text` that ends at a whole word and measures at most `width`, with
// no separator (a middle dot) left hanging at its end; empty when not even the first word
// fits. A block's label is shortened this way rather than cut through a word.
std::string wordsThatFit(const std::string& text, double width, const std::function<double(const std::string&)>& measure);

}  // namespace qm
