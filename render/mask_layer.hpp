#pragma once
// Masks and the lens, planned without the GPU. A blur mask shows the blurred copy of the
// recording inside its rectangles, a solid mask covers them, a highlight mask darkens
// everything but its first rectangle. The lens magnifies a circle of the recording and
// repeats the blur and solid masks inside itself, so nothing hidden becomes readable under
// magnification.
#include <memory>
#include <optional>
#include <vector>

#include "core/model/geometry.hpp"
#include "render/frame_plan.hpp"
#include "render/layer_draw.hpp"
#include "render/render_scene.hpp"

namespace qm {

// Where drawMasks draws: the whole canvas in the ordinary pass, or inside the lens, where
// every rectangle is magnified by `magnification` about `centre` and kept to the lens.
struct LensClip {
    Point2 centre;
    double magnification = 1;
    Rect2 box;           // the lens's bounding square, canvas pixels
    double radius = 0;   // the lens circle
    double softness = 0;
    bool ordinaryPass = true;

    static LensClip ordinary(int W, int H) { return {{0, 0}, 1, Rect2{0, 0, double(W), double(H)}, 0, 0, true}; }
};

// The textures masks read; any may be null (its draws are then left out when executed).
struct MaskTextures {
    std::shared_ptr<gpu::Texture> recording;
    std::shared_ptr<gpu::Texture> blurred;     // the quarter-size blurred copy
    std::shared_ptr<gpu::Texture> background;  // what lies behind the recording (or 1 x 1 black)
    bool blurReady = false;                    // the blur pre-pass made its copy this frame
};

// Blur and solid masks hide what is under them; highlight masks only stress a part.
bool isCoveringMask(MaskKind kind);

// The opacity of a mask at an output time: ramps over the first and last 0.2 s of its span,
// 0 outside it. A covering mask made by automatic redaction does not fade: it covers fully
// from its first frame to its last.
double maskFade(const MaskSpan& span, double time);

// The first active blur mask in scene order, whose radius sets the blur of the frame's copy.
const MaskSpan* firstBlurMask(const RenderScene& scene, const FramePlan& plan);

// Size of the blurred copy of a recording texture: a quarter, or 8 for sides below 36.
int blurCopySide(int textureSide);
// Sigma of the blur, in pixels of the copy.
double blurSigma(int textureHeight, double blurRadius);

// The draws of one mask span at the frame's time.
std::vector<LayerDraw> maskDraws(const MaskSpan& span, const FramePlan& plan, const Rect2& crop, double time,
                                 const LensClip& clip, const MaskTextures& textures);

struct LensPlan {
    std::vector<LayerDraw> draws;  // shadow, then the lens
    std::optional<LensClip> clip;  // for the masks inside it; none when the lens box is off the canvas
};

// The lens of the frame's motion sample; empty when its amount is 0.01 or less.
LensPlan lensPlan(const FramePlan& plan, const Rect2& crop, const std::shared_ptr<gpu::Texture>& recording);

// Every mask layer of the frame in order: the active masks (only the covering ones when
// `coveringOnly`), then, unless `coveringOnly`, the lens and the blur and solid masks inside
// it.
std::vector<LayerDraw> maskLayerDraws(const RenderScene& scene, const FramePlan& plan, double time,
                                      const MaskTextures& textures, bool coveringOnly);

}  // namespace qm
