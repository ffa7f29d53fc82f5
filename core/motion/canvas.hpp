#pragma once
// The canvas the finished video is drawn on, where the recording rests on it, whether the
// look makes the recording cover the whole canvas, and how a zoomed frame is placed.
// Canvas coordinates are pixels, origin at the top-left corner, y downward.
#include "core/motion/frame_fit.hpp"
#include "core/model/geometry.hpp"
#include "core/model/look_settings.hpp"

namespace qm {

namespace CanvasSpec {

// Width over height of an aspect mode; `automatic` takes the crop's own aspect.
double ratio(AspectMode aspect, double cropAspect);

// Canvas size whose shorter side is `shortSide`, each side an even whole number of at
// least 2 (a non-finite or out-of-range length or ratio also gives 2).
Size2 sizeWithShortSide(AspectMode aspect, double cropAspect, double shortSide);
// Canvas size whose longer side is `longSide`, likewise.
Size2 sizeWithLongSide(AspectMode aspect, double cropAspect, double longSide);

}  // namespace CanvasSpec

namespace LayoutSolver {

// Where the recording sits at rest: the largest rectangle of the crop's aspect inside the
// canvas less the padding (a fraction of the canvas's shorter side), centred. A box with
// no room, or a non-positive aspect, comes back as the padded box itself.
Rect2 restFrame(const Size2& canvas, double padding, double cropAspect);

// True when the look zooms the recording until it covers a canvas of a different shape.
bool usesCoverMode(const LookSettings& look, double cropAspect);

// The framing the motion engine works with; the default fit outside cover mode.
FrameFit frameFit(const LookSettings& look, double cropAspect);

// `frame` scaled by `scale` and moved so that `focus` (fractions of the frame) sits on the
// anchor's centre, as far as keeping the anchor covered allows.
Rect2 zoomRect(const Rect2& frame, const Rect2& anchor, double scale, const Point2& focus);

}  // namespace LayoutSolver

}  // namespace qm
