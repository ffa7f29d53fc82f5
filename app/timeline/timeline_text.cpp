#include "app/timeline/timeline_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>

#include "core/model/zoom_level.hpp"

namespace qm {

std::string timelineSpeedLabel(double speed) {
    char buffer[64];
    if (speed == std::round(speed)) std::snprintf(buffer, sizeof buffer, "%.0f×", speed);
    else std::snprintf(buffer, sizeof buffer, "%.2g×", speed);
    return buffer;
}

std::string timelineClipLabel(const Clip& clip) {
    const double length = clip.outputDuration();
    std::string text = std::to_string(static_cast<long long>(std::round(length))) + "s";
    if (clip.speed != 1) text += " · " + timelineSpeedLabel(clip.speed);
    if (clip.volume != 1) text += " · " + std::to_string(static_cast<long long>(std::trunc(clip.volume * 100))) + "%";
    return text;
}

std::string timelineZoomText(const ZoomSegment& zoom) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g×", shownZoomLevel(zoom.level));
    std::string text = buffer;
    text += zoom.mode == ZoomMode::automatic ? " · Auto" : " · Manual";
    if (zoom.style == ZoomStyle::lens) text = "Lens " + text;
    return text;
}

std::string timelineZoomSymbol(const ZoomSegment& zoom) {
    if (zoom.origin == ZoomOrigin::ai) return "sparkles";
    return zoom.style == ZoomStyle::lens ? "magnifyingglass.circle" : "plus.magnifyingglass";
}

std::string lowercasingFirstLetter(const std::string& text) {
    std::istringstream words(text);
    std::string first;
    if (!(words >> first)) return text;
    std::string upper = first;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    if (upper == first) return text;
    std::string out = text;
    out[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[0])));
    return out;
}

std::string timelineMaskSymbol(const MaskSegment& mask) {
    return mask.kind == MaskKind::highlight ? "light.max" : "eye.slash";
}

std::string timelineMaskText(const MaskSegment& mask) {
    if (!mask.isAutoRedaction) {
        switch (mask.kind) {
        case MaskKind::blur: return "Blur mask";
        case MaskKind::solid: return "Solid mask";
        case MaskKind::highlight: return "Highlight";
        }
    }
    std::set<std::string> labels;
    for (const auto& region : mask.regions)
        if (region.label) labels.insert(*region.label);
    if (labels.size() == 1) return "Hidden " + lowercasingFirstLetter(*labels.begin());
    return "Hidden secrets (" + std::to_string(mask.regions.size()) + ")";
}

std::string timelineCalloutSymbol(const CalloutSegment& callout) {
    switch (callout.kind) {
    case CalloutKind::badge: return std::to_string(std::min<std::int64_t>(callout.number, 50)) + ".circle.fill";
    case CalloutKind::label: return "text.bubble";
    case CalloutKind::box: return "rectangle.dashed";
    case CalloutKind::arrow: return "arrow.up.left";
    }
    return {};
}

std::string timelineCalloutText(const CalloutSegment& callout) {
    if (!callout.text.empty()) return callout.text;
    switch (callout.kind) {
    case CalloutKind::badge: return "Step " + std::to_string(callout.number);
    case CalloutKind::label: return "Label";
    case CalloutKind::box: return "Box";
    case CalloutKind::arrow: return "Arrow";
    }
    return {};
}

std::string timelineLayoutText(CameraLayout layout) {
    switch (layout) {
    case CameraLayout::overlay: return "Camera overlay";
    case CameraLayout::fullscreen: return "Fullscreen camera";
    case CameraLayout::split: return "Split screen";
    case CameraLayout::screenOnly: return "Screen only";
    }
    return {};
}

std::optional<std::size_t> nearestThumbnailIndex(const std::vector<double>& times, double t) {
    if (times.empty()) return std::nullopt;
    auto it = std::lower_bound(times.begin(), times.end(), t);
    std::size_t i = it == times.end() ? times.size() - 1 : std::size_t(it - times.begin());
    if (i > 0 && std::abs(times[i - 1] - t) < std::abs(times[i] - t)) --i;
    return i;
}

std::string wordsThatFit(const std::string& text, double width, const std::function<double(const std::string&)>& measure) {
    if (measure(text) <= width) return text;
    std::string fitted = text;
    while (true) {
        const std::size_t space = fitted.find_last_of(' ');
        if (space == std::string::npos) return {};
        fitted.erase(space);
        // A separator never ends the label: "1.7× ·" becomes "1.7×".
        while (fitted.size() >= 3 && fitted.compare(fitted.size() - 2, 2, "\u00b7") == 0) {
            fitted.erase(fitted.size() - 2);
            while (!fitted.empty() && fitted.back() == ' ') fitted.pop_back();
        }
        if (fitted.empty()) return {};
        if (measure(fitted) <= width) return fitted;
    }
}

}  // namespace qm
