#pragma once
// The fragment records of the compositor's draws, byte for byte as the shader file's
// `Record` blocks read them (std140: packed 32-bit floats and integers, vec4 on 16 bytes).
#include <cstdint>

namespace qm {

// shadow_fs: the window shadow (and the lens and camera shadows of later layers).
struct ShadowRecord {
    float origin[2];
    float size[2];
    float color[4];  // premultiplied
    float cornerRadius;
    float blurRadius;
    float padding[2] = {0, 0};
};
static_assert(sizeof(ShadowRecord) == 48);

// screen_fs: the recording. Drawn by variant `filter` (0 to 3) when the frame holds still
// during the exposure, by the motion-blur variant when it moves; inside the part it covers
// completely, by the same variant plus screenInteriorVariantOffset.
struct ScreenRecord {
    float zOrigin[2];
    float zSize[2];
    float rectAOrigin[2];
    float rectASize[2];
    float rectBOrigin[2];
    float rectBSize[2];
    float cropOrigin[2];
    float cropSize[2];
    float insetColor[4];  // premultiplied
    float textureSize[2];
    float cornerRadius;
    float insetWidth;
    float frameAlpha;
    std::int32_t sampleCount;
    std::int32_t filter;
    float sharpen;
};
static_assert(sizeof(ScreenRecord) == 112);
inline constexpr int screenMotionBlurVariant = 4;
// Added to a screen_fs variant: the same drawing for pixels wholly inside the picture.
inline constexpr int screenInteriorVariantOffset = 5;

}  // namespace qm
