#pragma once
// The camera bubble, planned without the GPU: its soft shadow and the camera picture
// cropped to the bubble's shape (closer around the face when face tracking gives one),
// graded by the chosen look, mirrored, and cut out along the person mask when there is one.
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "core/model/camera_settings.hpp"
#include "core/motion/layout.hpp"
#include "render/layer_draw.hpp"

namespace qm {

// The four grade values of a look: saturation, warmth shift, contrast, cinematic amount.
std::array<float, 4> lookGrade(CameraLook look);

// Which part of a camera picture of `cameraSize` pixels fills a bubble of `bubble` size, in
// fractions of the picture: the whole of one side, cropped on the other (never letterboxed),
// centred, or a closer crop around the face centre kept inside the picture.
Rect2 cameraSourceRect(const Size2& cameraSize, const Size2& bubble, const std::optional<Point2>& face);

struct CameraTextures {
    std::shared_ptr<gpu::Texture> camera;
    std::shared_ptr<gpu::Texture> mask;  // the person mask (one channel); null without one
};

// The shadow (unless the bubble is full-bleed or the person is cut out) and the bubble.
// `cameraSize` is the camera texture's size in pixels.
std::vector<LayerDraw> cameraDraws(const CameraPlacement& placement, const CameraSettings& settings,
                                   const Size2& cameraSize, const CameraTextures& textures, bool hasMask,
                                   const std::optional<Point2>& face, int W, int H);

}  // namespace qm
