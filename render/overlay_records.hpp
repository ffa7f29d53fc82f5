#pragma once
// The fragment records of the layers drawn over the recording (masks, lens, callouts, click
// rings, cursor, camera, sprites), byte for byte as the shader file's `Record` blocks read
// them: std140, packed 32-bit floats and integers, vec4 fields on 16 bytes.
#include <cstdint>

namespace qm {

// solid_fs, dim_fs and maskblur_fs: one rounded mask rectangle.
struct MaskRecord {
    float origin[2];  // canvas pixels
    float size[2];
    float color[4];  // premultiplied; (0, 0, 0, 1)
    float zOrigin[2];
    float zSize[2];
    float cropOrigin[2];  // fractions of the recording
    float cropSize[2];
    float cornerRadius;  // pixels
    float softness;      // edge softness, pixels
    float opacity;
    // Covering masks (solid, blur): the opacity of the recording beneath. The mask shows at
    // that opacity over the background, so a fading frame never shows what the mask hides.
    // 0 for highlight masks and the card veil.
    float frameAlpha;
};
static_assert(sizeof(MaskRecord) == 80);

// solid_fs and maskblur_fs inside the lens (variant 1): the rectangle and the frame are
// magnified, the colour is black, and the lens circle takes the colour's place so the mask
// stays within the lens.
struct LensMaskRecord {
    float origin[2];
    float size[2];
    float lensCentre[2];
    float lensRadius;
    float lensSoftness;
    float zOrigin[2];  // the frame, magnified about the lens centre
    float zSize[2];
    float cropOrigin[2];
    float cropSize[2];
    float cornerRadius;
    float softness;
    float opacity;
    float frameAlpha;
};
static_assert(sizeof(LensMaskRecord) == 80);
inline constexpr int insideLensVariant = 1;

// stroke_fs: an outline drawn inside a rounded shape; a line as wide as half the shape's
// shorter side fills it (dots, bars).
struct StrokeRecord {
    float origin[2];
    float size[2];
    float color[4];  // red, green, blue, alpha 1 (not premultiplied by the opacity)
    float zOrigin[2];
    float zSize[2];
    float cropOrigin[2];
    float cropSize[2];
    float cornerRadius;
    float lineWidth;
    float opacity;
    float padding = 0;
};
static_assert(sizeof(StrokeRecord) == 80);

// lens_fs: the recording magnified inside a circle.
struct LensRecord {
    float zOrigin[2];
    float zSize[2];
    float cropOrigin[2];
    float cropSize[2];
    float centre[2];    // canvas pixels
    float position[2];  // fractions of the frame
    float radius;
    float magnification;
    float amount;    // eased, 0 to 1
    float softness;  // pixels
};
static_assert(sizeof(LensRecord) == 64);

// ring_fs: a click ring, or a filled disc when the thickness is 0; clipped to the frame.
struct RingRecord {
    float centre[2];
    float radius;
    float thickness;
    float color[4];  // premultiplied
    float zOrigin[2];
    float zSize[2];
    float frameRadius;
    float padding[3] = {0, 0, 0};
};
static_assert(sizeof(RingRecord) == 64);

// cursor_fs: the cursor sprite with its own motion blur, rotated about the cursor position
// and clipped to the frame.
struct CursorRecord {
    float origin[2];  // sprite rectangle, canvas pixels
    float size[2];
    float blurStart[2];  // offsets at the opening and closing of the shutter, pixels
    float blurEnd[2];
    float alpha;
    float rotation;     // radians
    float position[2];  // the rotation pivot
    std::int32_t sampleCount;  // 1 to 24
    std::int32_t touch;        // 1 for the touch marker
    float mipBias;
    float frameRadius;
    float zOrigin[2];
    float zSize[2];
};
static_assert(sizeof(CursorRecord) == 80);

// camera_fs: the camera bubble.
struct CameraRecord {
    float origin[2];  // bubble, canvas pixels
    float size[2];
    float sourceOrigin[2];  // fractions of the camera picture
    float sourceSize[2];
    float cornerRadius;  // 0 while the person cut-out is active
    float alpha;
    std::int32_t mirror;
    std::int32_t cutout;
    float grade[4];  // saturation, warmth shift, contrast, cinematic amount
    float strength;
    float sharpen;
    float texel[2];  // one camera pixel, in texture coordinates
};
static_assert(sizeof(CameraRecord) == 80);

// sprite_fs: a premultiplied sprite at an opacity (8 bytes; the block is padded to 16).
struct SpriteRecord {
    float opacity;
    float padding = 0;
};
static_assert(sizeof(SpriteRecord) == 8);

// gaussian_fs: one direction of the separable blur of the blur masks' copy.
struct GaussianRecord {
    float step[2];  // one texel along the blur direction, texture coordinates
    float sigma;    // texels
    std::int32_t radius;  // taps each side
};
static_assert(sizeof(GaussianRecord) == 16);

}  // namespace qm
