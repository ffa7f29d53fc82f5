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

out vec2 uv;     // (0, 0) at the quad's top-left corner, (1, 1) at its bottom-right
out vec2 pixel;  // position in target pixels

void quad_vs() {
    // Triangle strip: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
    vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
    uv = corner;
    pixel = quadOrigin + corner * quadSize;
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

// ---- bg_fs: the background picture over the whole canvas --------------------------------

#if defined(ENTRY_bg_fs)
vec4 bg_fs() {
    return texture(tex0, uv);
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
// Variants: 0 to 3 the resampling filter of a still frame, 4 the motion-blurred frame.

#if defined(ENTRY_screen_fs)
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
    int sampleCount;    // 32 while the shutter is open, else 1
    int filterMode;     // 0 bilinear, 1 and 3 averaging for reduction, 2 bicubic enlargement;
                        // drawn by the variant of that number (4 while the frame moves)
    float sharpenAmount;
};

// Catmull-Rom interpolation from nine bilinear taps.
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
    vec4 sum = vec4(0.0);
    sum += texture(tex0, vec2(p0.x, p0.y)) * w0.x * w0.y;
    sum += texture(tex0, vec2(p12.x, p0.y)) * w12.x * w0.y;
    sum += texture(tex0, vec2(p3.x, p0.y)) * w3.x * w0.y;
    sum += texture(tex0, vec2(p0.x, p12.y)) * w0.x * w12.y;
    sum += texture(tex0, vec2(p12.x, p12.y)) * w12.x * w12.y;
    sum += texture(tex0, vec2(p3.x, p12.y)) * w3.x * w12.y;
    sum += texture(tex0, vec2(p0.x, p3.y)) * w0.x * w3.y;
    sum += texture(tex0, vec2(p12.x, p3.y)) * w12.x * w3.y;
    sum += texture(tex0, vec2(p3.x, p3.y)) * w3.x * w3.y;
    return max(sum, vec4(0.0));
}

// The recording at a texture coordinate; `footprint` is the size of one canvas pixel in
// texture coordinates. Variants 0 to 3 are the resampling filters; the motion-blur variant
// samples bilinearly, since the smear hides finer filtering.
vec4 sampleRecording(vec2 coord, vec2 footprint) {
#if QM_VARIANT == 1
    // Reduced to between 0.4 and 0.75: a 2 x 2 average across the pixel.
    vec2 d = footprint * 0.25;
    return 0.25 * (texture(tex0, coord + vec2(-d.x, -d.y)) + texture(tex0, coord + vec2(d.x, -d.y)) +
                   texture(tex0, coord + vec2(-d.x, d.y)) + texture(tex0, coord + vec2(d.x, d.y)));
#elif QM_VARIANT == 3
    // Reduced below 0.4: a 4 x 4 average across the pixel.
    vec4 sum = vec4(0.0);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            sum += texture(tex0, coord + (vec2(float(i), float(j)) - 1.5) * 0.25 * footprint);
    return sum * (1.0 / 16.0);
#elif QM_VARIANT == 2
    // Enlarged: bicubic, then an unsharp mask one texel wide.
    vec4 c = sampleBicubic(coord);
    vec2 t = 1.0 / textureSize;
    vec4 around = 0.25 * (texture(tex0, coord + vec2(t.x, 0.0)) + texture(tex0, coord - vec2(t.x, 0.0)) +
                          texture(tex0, coord + vec2(0.0, t.y)) + texture(tex0, coord - vec2(0.0, t.y)));
    return clamp(c + (c - around) * sharpenAmount, vec4(0.0), vec4(c.a));
#else
    return texture(tex0, coord);
#endif
}

// The frame drawn at one rectangle: the inset border of the inset colour, inside it the
// cropped recording, all within the rounded outline.
vec4 frameAt(vec2 origin, vec2 size) {
    float scale = size.x / max(zSize.x, 1.0);
    float radius = cornerRadius * scale;
    float outer = roundedBoxDistance(pixel, origin, size, radius);
    if (outer > 0.5) return vec4(0.0);
    float inset = min(insetWidth * scale, 0.5 * min(size.x, size.y));
    vec2 innerOrigin = origin + inset;
    vec2 innerSize = max(size - 2.0 * inset, vec2(1.0));
    float inner = roundedBoxDistance(pixel, innerOrigin, innerSize, max(radius - inset, 0.0));
    vec2 local = (pixel - innerOrigin) / innerSize;
    vec2 coord = cropOrigin + local * cropSize;
    vec2 footprint = cropSize / innerSize;
    vec4 picture = sampleRecording(coord, footprint);
    vec4 colour = inset > 0.0 ? mix(insetColor, picture, edgeCoverage(inner)) : picture;
    return colour * edgeCoverage(outer);
}

vec4 screen_fs() {
#if QM_VARIANT == 4
    // The shutter: average the frame at evenly spread moments between the two rectangles.
    // Moments closer than a pixel apart add nothing, so a slow move takes fewer of them.
    vec2 startShift = abs(bOrigin - aOrigin);
    vec2 endShift = abs((bOrigin + bSize) - (aOrigin + aSize));
    float travel = max(max(startShift.x, startShift.y), max(endShift.x, endShift.y));
    int count = clamp(int(ceil(travel)) + 1, 1, max(sampleCount, 1));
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
