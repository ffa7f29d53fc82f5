#include "render/text_layer.hpp"

#include <algorithm>

namespace qm {

const CaptionLine* captionLineAt(const std::vector<CaptionLine>& lines, double time) {
    const CaptionLine* found = nullptr;
    for (const CaptionLine& line : lines) {
        if (line.start <= time) found = &line;
    }
    if (found == nullptr || !(time < found->end)) return nullptr;
    return found;
}

std::optional<CaptionPlan> captionPlan(const RenderScene& scene, const FramePlan& plan, double time,
                                       const TextSpriteSource& text) {
    const CaptionSettings& settings = scene.project.captions;
    if (!settings.enabled || !text) return std::nullopt;
    const CaptionLine* line = captionLineAt(scene.captions, time);
    if (line == nullptr) return std::nullopt;
    const double f = std::min(std::min(time - line->start, line->end - time) / 0.08, 1.0);
    if (!(f > 0)) return std::nullopt;

    int activeWord = 0;
    TextSpriteCache::Style style = TextSpriteCache::Style::captionPill();
    if (settings.style == CaptionStyle::plain) {
        style = TextSpriteCache::Style::captionPlain();
    } else if (settings.style == CaptionStyle::highlight) {
        for (std::size_t i = 0; i < line->words.size(); ++i) {
            if (line->words[i].start <= time) activeWord = static_cast<int>(i);
        }
        style = TextSpriteCache::Style::captionHighlight(activeWord);
    }

    const double W = plan.W, H = plan.H, S = plan.S;
    const double fontPx = 0.042 * S * settings.size;
    // A line a little too wide is made smaller to fit; one far too wide (a run-on word, a
    // pasted block) shows its beginning at the normal size, ended by an ellipsis, rather than
    // shrinking to a hairline.
    const double room = 0.92 * W;
    std::optional<TextSpriteCache::Sprite> sprite = text(line->text, style, fontPx, 0);
    if (sprite && sprite->width > room) {
        const double fit = room / sprite->width;
        sprite = fit >= smallestCaptionScale ? text(line->text, style, fontPx * fit, 0)
                                             : text(line->text, style, fontPx, room);
    }
    if (!sprite) return std::nullopt;
    const double w = sprite->width, h = sprite->height;

    const double x = (W - w) / 2;
    double y = 0;
    switch (settings.position) {
        case OverlayPosition::top: y = 0.08 * H; break;
        case OverlayPosition::bottom: y = 0.92 * H - h; break;
        case OverlayPosition::automatic: {
            y = H > W ? 0.7 * H : 0.92 * H - h;
            const std::optional<CameraPlacement>& camera = plan.layout.camera;
            if (camera && !camera->isFullBleed && overlapsStrictly(Rect2{x, y, w, h}, camera->rect)) {
                y = camera->rect.y - h - 0.015 * S;
            }
            break;
        }
    }
    const Rect2 rect{x, y, w, h};
    return CaptionPlan{spriteDraw(sprite->texture, rect, f, plan.W, plan.H, sprite->picture), rect, f, activeWord};
}

std::string keystrokeText(const DisplayedKeystroke& keystroke) {
    if (keystroke.count < 2) return keystroke.label;
    return keystroke.label + " \u00D7" + std::to_string(keystroke.count);
}

std::optional<LayerDraw> keystrokeDraw(const RenderScene& scene, const FramePlan& plan, double time,
                                       std::optional<double> captionTop, const TextSpriteSource& text) {
    const KeystrokeSettings& settings = scene.project.keystrokes;
    if (!settings.enabled || !text) return std::nullopt;
    const DisplayedKeystroke* entry = nullptr;
    for (const DisplayedKeystroke& keystroke : scene.keystrokes) {
        if (keystroke.start <= time) entry = &keystroke;
    }
    if (entry == nullptr || !(time < entry->end)) return std::nullopt;
    const double f = std::min(std::min((time - entry->start) / 0.12, (entry->end - time) / 0.2), 1.0);
    if (!(f > 0)) return std::nullopt;

    const double S = plan.S, W = plan.W, H = plan.H;
    const auto sprite = text(keystrokeText(*entry), TextSpriteCache::Style::keycap(), 0.04 * S * settings.size, 0);
    if (!sprite) return std::nullopt;
    const double w = sprite->width, h = sprite->height;
    double y = 0.86 * H - h;
    if (captionTop) y = std::min(y, *captionTop - h - 0.015 * S);
    return spriteDraw(sprite->texture, Rect2{(W - w) / 2, y, w, h}, f, plan.W, plan.H, sprite->picture);
}

}  // namespace qm
