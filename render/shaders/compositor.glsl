// The compositor's shaders. Loaded at run time and compiled once per entry point:
// with QM_VERTEX defined this file is the vertex stage (`quad_vs`), with QM_FRAGMENT and
// ENTRY_<name> defined it is the fragment stage of entry point <name>, whose function
// returns the fragment's premultiplied colour.
//
// An entry point may come in variants, chosen when drawing and compiled as separate programs
// with QM_VARIANT set to the variant's number, so the work of one variant never costs another
// (a software rasteriser runs both sides of a branch).
//
// Coordinates: every quad is placed in target pixels with the origin at the top-left and
// y growing downwards; row 0 of every texture is its top row.

// ---- Vertex stage ----------------------------------------------------------------------

#ifdef QM_VERTEX

// The 32-byte quad record: quad origin, quad size, canvas size, 8 bytes of padding.
layout(std140) uniform Quad {
    vec2 quadOrigin;
    vec2 quadSize;
    vec2 canvasSize;
};

out vec2 uv;         // (0, 0) at the quad's top-left corner, (1, 1) at its bottom-right
out vec2 pixel;      // position in target pixels
out vec2 canvasUV;   // (0, 0) at the canvas's top-left corner, (1, 1) at its bottom-right

void quad_vs() {
    // Triangle strip: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
    vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
    uv = corner;
    pixel = quadOrigin + corner * quadSize;
    canvasUV = pixel / canvasSize;
    // Pixel row 0 maps to the bottom of clip space, which is framebuffer row 0: so the
    // target's first row is the canvas's top row and nothing else needs flipping.
    gl_Position = vec4(pixel / canvasSize * 2.0 - 1.0, 0.0, 1.0);
}

#endif

// ---- Fragment stage: shared helpers ----------------------------------------------------

#ifdef QM_FRAGMENT

in vec2 uv;
in vec2 pixel;
out vec4 fragColor;

uniform sampler2D tex0;
uniform sampler2D tex1;

#ifndef QM_VARIANT
#define QM_VARIANT 0
#endif

// Signed distance from p to a rounded rectangle (negative inside), in pixels. The radius
// is limited to half the shorter side.
float roundedBoxDistance(vec2 p, vec2 origin, vec2 size, float radius) {
    vec2 halfSize = size * 0.5;
    float r = clamp(radius, 0.0, min(halfSize.x, halfSize.y));
    vec2 q = abs(p - (origin + halfSize)) - halfSize + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

// Anti-aliased coverage of a shape from its signed distance at a pixel centre.
float edgeCoverage(float distance) {
    return clamp(0.5 - distance, 0.0, 1.0);
}

// Error function, within 2e-4 of the true one.
float erfApprox(float x) {
    float s = sign(x);
    float a = abs(x);
    float t = 1.0 + (0.278393 + (0.230389 + (0.000972 + 0.078108 * a) * a) * a) * a;
    t *= t;
    return s - s / (t * t);
}

#endif

// ---- bg_fs: the background picture, stretched over the whole canvas ---------------------

#if defined(ENTRY_bg_fs)
// Drawn in parts around the recording, each part showing its piece of the whole picture.
in vec2 canvasUV;

vec4 bg_fs() {
    return texture(tex0, canvasUV);
}
#endif

// ---- shadow_fs: a soft rounded-rectangle shadow -----------------------------------------

#if defined(ENTRY_shadow_fs)
layout(std140) uniform Record {
    vec2 shadowOrigin;
    vec2 shadowSize;
    vec4 shadowColor;  // premultiplied
    float shadowRadius;
    float shadowBlur;  // blur radius in pixels; the fall-off reaches about this far
};

vec4 shadow_fs() {
    float d = roundedBoxDistance(pixel, shadowOrigin, shadowSize, shadowRadius);
    // A Gaussian edge whose spread is half the blur radius: half strength on the shape's
    // outline, nearly gone three spreads beyond it.
    float sigma = max(shadowBlur * 0.5, 0.25);
    float strength = 0.5 - 0.5 * erfApprox(d / (sigma * 1.41421356));
    return shadowColor * strength;
}
#endif

// ---- screen_fs: the cropped, rounded, inset, zoomed recording ---------------------------
// Variants: 0 to 3 the resampling filter of a still frame, 4 the motion-blurred frame; 5 to 9
// the same for the part of the canvas the plan knows to lie wholly inside the picture, where
// the outline and the inset need not be worked out.

#if defined(ENTRY_screen_fs)
#if QM_VARIANT >= 5
#define SCREEN_MODE (QM_VARIANT - 5)
#define SCREEN_INTERIOR 1
#else
#define SCREEN_MODE QM_VARIANT
#define SCREEN_INTERIOR 0
#endif

layout(std140) uniform Record {
    vec2 zOrigin;       // where the recording is drawn (the zoomed frame)
    vec2 zSize;
    vec2 aOrigin;       // the frame at the opening of the shutter
    vec2 aSize;
    vec2 bOrigin;       // the frame at its closing
    vec2 bSize;
    vec2 cropOrigin;    // fractions of the recording
    vec2 cropSize;
    vec4 insetColor;    // premultiplied
    vec2 textureSize;   // recording texture, pixels
    float cornerRadius; // pixels, for the zoomed frame
    float insetWidth;   // pixels, for the zoomed frame
    float frameAlpha;
    int sampleCount;    // moments the shutter averages; 1 for a still frame
    int filterMode;     // 0 bilinear, 1 and 3 averaging for reduction, 2 bicubic enlargement;
                        // drawn by the variant of that number (4 while the frame moves)
    float sharpenAmount;
};

// Catmull-Rom interpolation from five bilinear taps: the centre and its four neighbours
// along the axes, leaving out the four corner taps, whose weights are small (at most 1/64
// of the total) and which the normalisation makes up for. With a sharpening amount the four
// outer taps also give the unsharp mask's neighbourhood, so sharpening costs no extra taps.
vec4 sampleBicubic(vec2 coord) {
    vec2 position = coord * textureSize;
    vec2 centre = floor(position - 0.5) + 0.5;
    vec2 f = position - centre;
    vec2 w0 = f * (-0.5 + f * (1.0 - 0.5 * f));
    vec2 w1 = 1.0 + f * f * (-2.5 + 1.5 * f);
    vec2 w2 = f * (0.5 + f * (2.0 - 1.5 * f));
    vec2 w3 = f * f * (-0.5 + 0.5 * f);
    vec2 w12 = w1 + w2;
    vec2 p0 = (centre - 1.0) / textureSize;
    vec2 p12 = (centre + w2 / w12) / textureSize;
    vec2 p3 = (centre + 2.0) / textureSize;
    vec4 middle = texture(tex0, p12);
    vec4 top = texture(tex0, vec2(p12.x, p0.y));
    vec4 bottom = texture(tex0, vec2(p12.x, p3.y));
    vec4 left = texture(tex0, vec2(p0.x, p12.y));
    vec4 right = texture(tex0, vec2(p3.x, p12.y));
    float wMiddle = w12.x * w12.y;
    float wTop = w12.x * w0.y;
    float wBottom = w12.x * w3.y;
    float wLeft = w0.x * w12.y;
    float wRight = w3.x * w12.y;
    vec4 c = (middle * wMiddle + top * wTop + bottom * wBottom + left * wLeft + right * wRight) /
             (wMiddle + wTop + wBottom + wLeft + wRight);
    c = max(c, vec4(0.0));
    if (sharpenAmount > 0.0) {
        vec4 around = 0.25 * (top + bottom + left + right);
        c = clamp(c + (c - around) * sharpenAmount, vec4(0.0), vec4(c.a));
    }
    return c;
}

// The recording at a texture coordinate; `footprint` is the size of one canvas pixel in
// texture coordinates. Modes 0 to 3 are the resampling filters; the motion-blur mode
// samples bilinearly, since the smear hides finer filtering.
vec4 sampleRecording(vec2 coord, vec2 footprint) {
#if SCREEN_MODE == 1
    // Reduced to between 0.4 and 0.75: a 2 x 2 average across the pixel.
    vec2 d = footprint * 0.25;
    return 0.25 * (texture(tex0, coord + vec2(-d.x, -d.y)) + texture(tex0, coord + vec2(d.x, -d.y)) +
                   texture(tex0, coord + vec2(-d.x, d.y)) + texture(tex0, coord + vec2(d.x, d.y)));
#elif SCREEN_MODE == 3
    // Reduced below 0.4: a 4 x 4 average across the pixel.
    vec4 sum = vec4(0.0);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            sum += texture(tex0, coord + (vec2(float(i), float(j)) - 1.5) * 0.25 * footprint);
    return sum * (1.0 / 16.0);
#elif SCREEN_MODE == 2
    // Enlarged: bicubic with an unsharp mask.
    return sampleBicubic(coord);
#else
    return texture(tex0, coord);
#endif
}

// The frame drawn at one rectangle: the inset border of the inset colour, inside it the
// cropped recording, all within the rounded outline.
vec4 frameAt(vec2 origin, vec2 size) {
    float scale = size.x / max(zSize.x, 1.0);
#if !SCREEN_INTERIOR
    float radius = cornerRadius * scale;
    float outer = roundedBoxDistance(pixel, origin, size, radius);
    if (outer > 0.5) return vec4(0.0);
#endif
    float inset = min(insetWidth * scale, 0.5 * min(size.x, size.y));
    vec2 innerOrigin = origin + inset;
    vec2 innerSize = max(size - 2.0 * inset, vec2(1.0));
    vec2 local = (pixel - innerOrigin) / innerSize;
    vec2 coord = cropOrigin + local * cropSize;
    vec2 footprint = cropSize / innerSize;
    vec4 picture = sampleRecording(coord, footprint);
#if SCREEN_INTERIOR
    // Inside the inset and the rounded corners, fully covered.
    return picture;
#else
    float inner = roundedBoxDistance(pixel, innerOrigin, innerSize, max(radius - inset, 0.0));
    vec4 colour = inset > 0.0 ? mix(insetColor, picture, edgeCoverage(inner)) : picture;
    return colour * edgeCoverage(outer);
#endif
}

vec4 screen_fs() {
#if SCREEN_MODE == 4
    // The shutter: average the frame at evenly spread moments between the two rectangles,
    // about one per 4 pixels this point of the picture travels (under a pixel, one), at most
    // the plan's count for the farthest-travelling corner. In a zoom the points near the one
    // that holds still need few moments.
    vec2 local = (pixel - zOrigin) / max(zSize, vec2(1.0));
    vec2 shift = abs((bOrigin - aOrigin) + local * (bSize - aSize));
    float travel = max(shift.x, shift.y);
    int count = travel < 1.0 ? 1 : clamp(int(ceil(travel * 0.25)) + 1, 1, max(sampleCount, 1));
    vec4 colour = vec4(0.0);
    for (int i = 0; i < count; ++i) {
        float t = (float(i) + 0.5) / float(count);
        colour += frameAt(mix(aOrigin, bOrigin, t), mix(aSize, bSize, t));
    }
    colour /= float(count);
#else
    vec4 colour = frameAt(zOrigin, zSize);
#endif
    return colour * frameAlpha;
}
#endif

// ---- copy_fs: the source picture, replacing the target ----------------------------------

#if defined(ENTRY_copy_fs)
vec4 copy_fs() {
    return texture(tex0, uv);
}
#endif

// ---- Masks: solid_fs, maskblur_fs and dim_fs --------------------------------------------
// Covering masks (solid, blur) fade in from their outline over the edge softness, so the
// whole rectangle is covered but for its softened rim. They show at the frame's opacity over
// the background (texture 1) and hide the recording beneath completely, whatever the frame's
// opacity. Variant 1 draws inside the lens: magnified, black, kept to the lens circle.

#if defined(ENTRY_solid_fs) || defined(ENTRY_maskblur_fs) || defined(ENTRY_dim_fs)
#if QM_VARIANT == 1
layout(std140) uniform Record {
    vec2 maskOrigin;
    vec2 maskSize;
    vec2 lensCentre;
    float lensRadius;
    float lensSoftness;
    vec2 zOrigin;
    vec2 zSize;
    vec2 cropOrigin;
    vec2 cropSize;
    float cornerRadius;
    float softness;
    float opacity;
    float frameAlpha;
};
const vec4 maskColor = vec4(0.0, 0.0, 0.0, 1.0);
#else
layout(std140) uniform Record {
    vec2 maskOrigin;
    vec2 maskSize;
    vec4 maskColor;  // premultiplied
    vec2 zOrigin;
    vec2 zSize;
    vec2 cropOrigin;
    vec2 cropSize;
    float cornerRadius;
    float softness;
    float opacity;
    float frameAlpha;  // covering masks: the recording's opacity
};
#endif

float maskDistance() {
    return roundedBoxDistance(pixel, maskOrigin, maskSize, cornerRadius);
}

// How much of a covering mask shows at this pixel.
float coveringCoverage() {
    float c = clamp(-maskDistance() / max(softness, 1.0), 0.0, 1.0) * opacity;
#if QM_VARIANT == 1
    float outsideLens = length(pixel - lensCentre) - lensRadius;
    c *= clamp(0.5 - outsideLens / max(lensSoftness, 1.0), 0.0, 1.0);
#endif
    return c;
}

// The mask's picture as the frame shows it: at the frame's opacity over what lies behind
// the recording, so nothing of the recording shows through while the frame fades.
vec4 covering(vec4 picture) {
    vec4 behind = texture(tex1, pixel / vec2(textureSize(tex1, 0)));
    vec4 colour = picture * frameAlpha + behind * (1.0 - frameAlpha);
    return colour * coveringCoverage();
}
#endif

#if defined(ENTRY_solid_fs)
vec4 solid_fs() {
    return covering(maskColor);
}
#endif

#if defined(ENTRY_maskblur_fs)
vec4 maskblur_fs() {
    // The blurred copy holds the whole recording; find this pixel in it through the frame
    // and the crop.
    vec2 local = (pixel - zOrigin) / max(zSize, vec2(1.0));
    vec2 coord = cropOrigin + local * cropSize;
    // The recording is opaque; whatever is not is shown over black.
    return covering(vec4(texture(tex0, coord).rgb, 1.0));
}
#endif

#if defined(ENTRY_dim_fs)
vec4 dim_fs() {
    // Darkens everything outside the rounded rectangle.
    float outside = clamp(0.5 + maskDistance() / max(softness, 1.0), 0.0, 1.0);
    return maskColor * (outside * opacity);
}
#endif

// ---- lens_fs: the recording magnified inside a circle -----------------------------------

#if defined(ENTRY_lens_fs)
layout(std140) uniform Record {
    vec2 zOrigin;
    vec2 zSize;
    vec2 cropOrigin;
    vec2 cropSize;
    vec2 lensCentre;    // canvas pixels
    vec2 lensPosition;  // fractions of the frame
    float lensRadius;
    float magnification;
    float amount;       // eased, 0 to 1
    float softness;
};

vec4 lens_fs() {
    vec2 offset = pixel - lensCentre;
    float dist = length(offset);
    float inside = clamp(0.5 - (dist - lensRadius) / softness, 0.0, 1.0);
    if (inside <= 0.0) return vec4(0.0);
    // Scaled by the magnification about the centre, with a slight bulge toward the rim.
    float r = clamp(dist / max(lensRadius, 1.0), 0.0, 1.0);
    float bulge = 1.0 + 0.06 * amount * r * r;
    vec2 source = lensCentre + offset * bulge / max(magnification, 0.01);
    vec2 local = (source - zOrigin) / max(zSize, vec2(1.0));
    vec4 picture = texture(tex0, cropOrigin + local * cropSize);
    // Beyond the frame the lens shows the frame's dark surround.
    vec2 edge = min(local, 1.0 - local) * zSize;
    float inFrame = clamp(min(edge.x, edge.y) + 0.5, 0.0, 1.0);
    vec4 colour = mix(vec4(0.08, 0.08, 0.09, 1.0), picture, inFrame);
    // A thin light rim and a faint inner shade give the glass its edge.
    float rimWidth = max(softness * 1.2, 1.5);
    float rim = clamp(1.0 - abs(dist - (lensRadius - rimWidth)) / rimWidth, 0.0, 1.0);
    float shade = smoothstep(0.7, 1.0, r) * 0.12;
    colour.rgb *= 1.0 - shade;
    colour = mix(colour, vec4(1.0), 0.75 * rim);
    return colour * inside * clamp(amount * 3.0, 0.0, 1.0);
}
#endif

// ---- ring_fs: a click ring or a filled disc, kept inside the rounded frame ---------------

#if defined(ENTRY_ring_fs)
layout(std140) uniform Record {
    vec2 ringCentre;
    float ringRadius;
    float ringThickness;  // 0 draws a filled disc
    vec4 ringColor;       // premultiplied
    vec2 zOrigin;
    vec2 zSize;
    float frameRadius;
};

vec4 ring_fs() {
    float dist = length(pixel - ringCentre);
    float cover;
    if (ringThickness <= 0.0) {
        // A disc whose edge softens over a tenth of its radius.
        float soft = max(ringRadius * 0.1, 1.0);
        cover = clamp((ringRadius - dist) / soft + 0.5, 0.0, 1.0);
    } else {
        // Lines thinner than a pixel fade instead of breaking up.
        cover = clamp(0.5 * ringThickness - abs(dist - ringRadius) + 0.5, 0.0, 1.0) * min(ringThickness, 1.0);
    }
    // A faint dark halo along the edges keeps light rings visible on light pictures; it stays
    // within the margin the quad leaves around the ring.
    float beyond = ringThickness <= 0.0 ? dist - ringRadius : abs(dist - ringRadius) - 0.5 * ringThickness;
    float reach = 0.5 * max(ringThickness, 0.0) + 1.0;
    float halo = 0.3 * ringColor.a * (1.0 - smoothstep(0.0, reach, beyond)) * step(0.0, beyond);
    float clip = edgeCoverage(roundedBoxDistance(pixel, zOrigin, zSize, frameRadius));
    return (ringColor * cover + vec4(0.0, 0.0, 0.0, halo) * (1.0 - cover)) * clip;
}
#endif

// ---- stroke_fs: an outline inside a rounded shape, with a soft dark halo ------------------
// A line at least half as wide as the shape's shorter side fills it (dots, bars).

#if defined(ENTRY_stroke_fs)
layout(std140) uniform Record {
    vec2 shapeOrigin;
    vec2 shapeSize;
    vec4 strokeColor;  // red, green, blue, alpha 1
    vec2 zOrigin;
    vec2 zSize;
    vec2 cropOrigin;
    vec2 cropSize;
    float cornerRadius;
    float lineWidth;
    float opacity;
};

vec4 stroke_fs() {
    float d = roundedBoxDistance(pixel, shapeOrigin, shapeSize, cornerRadius);
    float outer = edgeCoverage(d);
    float inner = edgeCoverage(d + lineWidth);
    float line = clamp(outer - inner, 0.0, 1.0);
    // The halo lets the line stand out on light and dark pictures alike.
    float reach = max(2.0 * lineWidth, 2.0);
    float halo = 0.22 * (1.0 - smoothstep(0.0, reach, d)) * step(0.0, d);
    vec4 colour = vec4(strokeColor.rgb, 1.0) * line + vec4(0.0, 0.0, 0.0, halo * (1.0 - line));
    return colour * opacity;
}
#endif

// ---- cursor_fs: the cursor sprite with its motion blur ----------------------------------

#if defined(ENTRY_cursor_fs)
layout(std140) uniform Record {
    vec2 spriteOrigin;
    vec2 spriteSize;
    vec2 blurStart;  // offsets at the opening and closing of the shutter
    vec2 blurEnd;
    float cursorAlpha;
    float rotation;  // radians, about the pivot
    vec2 pivot;
    int sampleCount;
    int touch;
    float mipBias;  // the mip level that matches the drawn size
    float frameRadius;
    vec2 zOrigin;
    vec2 zSize;
};

vec4 cursorAt(vec2 p) {
    vec2 rel = p - pivot;
    float c = cos(rotation), s = sin(rotation);
    // Undo the rotation: find where this pixel lies on the upright sprite.
    vec2 upright = pivot + vec2(c * rel.x + s * rel.y, -s * rel.x + c * rel.y);
    vec2 local = (upright - spriteOrigin) / max(spriteSize, vec2(1e-3));
    if (touch == 1) {
        // A touch marker: a translucent disc with a brighter rim.
        float radius = 0.5 * spriteSize.x;
        float dist = length(upright - (spriteOrigin + 0.5 * spriteSize));
        float disc = clamp(radius * 0.92 - dist + 0.5, 0.0, 1.0);
        float rimWidth = max(radius * 0.12, 1.0);
        float rim = clamp(rimWidth * 0.5 - abs(dist - (radius * 0.92 - rimWidth * 0.5)) + 0.5, 0.0, 1.0);
        float shadow = 0.25 * clamp(radius - dist + 0.5, 0.0, 1.0);
        vec4 colour = vec4(0.0, 0.0, 0.0, shadow) * (1.0 - disc);
        colour += vec4(1.0) * 0.42 * disc;
        colour = mix(colour, vec4(1.0) * 0.9, rim * 0.8);
        return colour;
    }
    if (any(lessThan(local, vec2(0.0))) || any(greaterThan(local, vec2(1.0)))) return vec4(0.0);
    // Half a level sharper than the size match keeps the outline crisp.
    return textureLod(tex0, local, max(mipBias - 0.5, 0.0));
}

vec4 cursor_fs() {
    int count = clamp(sampleCount, 1, 24);
    vec4 sum = vec4(0.0);
    for (int i = 0; i < count; ++i) {
        float t = count == 1 ? 0.5 : float(i) / float(count - 1);
        sum += cursorAt(pixel - mix(blurStart, blurEnd, t));
    }
    sum /= float(count);
    float clip = edgeCoverage(roundedBoxDistance(pixel, zOrigin, zSize, frameRadius));
    return sum * (cursorAlpha * clip);
}
#endif

// ---- camera_fs: the camera bubble -------------------------------------------------------

#if defined(ENTRY_camera_fs)
layout(std140) uniform Record {
    vec2 bubbleOrigin;
    vec2 bubbleSize;
    vec2 sourceOrigin;  // fractions of the camera picture
    vec2 sourceSize;
    float cornerRadius;  // 0 while the person is cut out
    float bubbleAlpha;
    int mirror;
    int cutout;          // texture 1 holds the person mask
    vec4 grade;          // saturation, warmth shift, contrast, cinematic amount
    float strength;
    float sharpen;
    vec2 texel;
};

vec3 graded(vec3 rgb) {
    const vec3 luma = vec3(0.2126, 0.7152, 0.0722);
    float l = dot(rgb, luma);
    rgb = mix(vec3(l), rgb, grade.x);
    rgb += vec3(grade.y, 0.25 * grade.y, -grade.y);
    rgb = (rgb - 0.5) * grade.z + 0.5;
    // Cinematic: cool shadows, warm highlights, slightly lifted blacks.
    float tone = clamp(dot(rgb, luma), 0.0, 1.0);
    vec3 split = mix(vec3(-0.03, 0.02, 0.05), vec3(0.05, 0.01, -0.04), smoothstep(0.2, 0.8, tone));
    rgb = mix(rgb, rgb + split + 0.02, grade.w);
    return clamp(rgb, 0.0, 1.0);
}

vec4 camera_fs() {
    vec2 local = (pixel - bubbleOrigin) / max(bubbleSize, vec2(1.0));
    if (mirror == 1) local.x = 1.0 - local.x;
    vec2 coord = sourceOrigin + local * sourceSize;
    vec4 c = texture(tex0, coord);
    if (sharpen > 0.0) {
        vec4 around = 0.25 * (texture(tex0, coord + vec2(texel.x, 0.0)) + texture(tex0, coord - vec2(texel.x, 0.0)) +
                              texture(tex0, coord + vec2(0.0, texel.y)) + texture(tex0, coord - vec2(0.0, texel.y)));
        c = clamp(c + (c - around) * (1.5 * sharpen), vec4(0.0), vec4(c.a));
    }
    vec3 rgb = c.a > 0.0 ? c.rgb / c.a : vec3(0.0);
    rgb = mix(rgb, graded(rgb), clamp(strength, 0.0, 1.0));
    float shape;
    if (cutout == 1) {
        shape = texture(tex1, coord).r;
    } else {
        shape = edgeCoverage(roundedBoxDistance(pixel, bubbleOrigin, bubbleSize, cornerRadius));
    }
    return vec4(rgb, 1.0) * (c.a * shape * bubbleAlpha);
}
#endif

// ---- sprite_fs: a painted sprite at an opacity ------------------------------------------

#if defined(ENTRY_sprite_fs)
layout(std140) uniform Record {
    float spriteOpacity;
};

vec4 sprite_fs() {
    return texture(tex0, uv) * spriteOpacity;
}
#endif

// ---- gaussian_fs: one direction of the blur masks' Gaussian, replacing the target -------

#if defined(ENTRY_gaussian_fs)
layout(std140) uniform Record {
    vec2 blurStep;  // one tap along the blur direction, texture coordinates
    float blurSigma;  // in taps
    int blurRadius;   // taps each side
};

vec4 gaussian_fs() {
    vec4 sum = texture(tex0, uv);
    float total = 1.0;
    float k = -0.5 / max(blurSigma * blurSigma, 1e-4);
    for (int i = 1; i <= blurRadius; ++i) {
        float w = exp(k * float(i * i));
        sum += w * (texture(tex0, uv + float(i) * blurStep) + texture(tex0, uv - float(i) * blurStep));
        total += 2.0 * w;
    }
    return sum / total;
}
#endif
