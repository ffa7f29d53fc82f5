#pragma once
// The small layers over the recording drawn on the CPU the way their shaders draw them: click
// rings and discs (`ring_fs`), the cursor with its rotation, motion blur and mip levels or the
// touch marker (`cursor_fs`), painted sprites such as keystroke labels, captions and brand
// overlays (`sprite_fs`), callout outlines (`stroke_fs`) and the title cards' veil (`dim_fs`).
// With a software GPU, a frame whose first layers the CPU draws and whose upper layers are
// all of these is finished on the CPU, with no upload, GPU pass or read-back.
#include <QImage>

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/model/geometry.hpp"
#include "platform/media/pixel_buffer.hpp"
#include "render/frame_plan.hpp"
#include "render/layer_draw.hpp"

namespace qm {

// A sprite's CPU picture: `image` as premultiplied ARGB32 and, when `mipmapped`, every level
// below it, each filtered from the one above as the GPU generates its mipmaps (a linear
// sample at each smaller pixel's centre). None for an empty image.
std::shared_ptr<const SpritePicture> spritePictureOf(const QImage& image, bool mipmapped);

// Whether the CPU draws `draw` as its shader does: ring_fs, stroke_fs, dim_fs (without the
// lens), the touch marker, and cursor_fs and sprite_fs when the draw carries its picture.
bool cpuCanExecute(const LayerDraw& draw);

// A list of draws executed in order on a W × H canvas (premultiplied R, G, B, A), each kept
// to its quad's pixels and to `clip` when one is given. Any number of threads may each draw a
// stretch of rows. Draws the CPU cannot execute are left out (see cpuCanExecute).
class CpuDraws {
public:
    CpuDraws(std::span<const LayerDraw> draws, int W, int H, std::optional<PixelRect> clip = std::nullopt);

    // Draws rows [y0, y1) of `canvas`.
    void draw(int y0, int y1, PixelBuffer& canvas) const;

    bool empty() const { return draws_.empty(); }

    // Sets rows[y] for every row y a draw reaches (rows holds one flag per canvas row).
    void markRows(std::span<std::uint8_t> rows) const;

    // One picture level as the inner loops read it.
    struct Level {
        const std::uint8_t* bits = nullptr;
        std::ptrdiff_t stride = 0;
        int width = 0, height = 0;
        static Level of(const QImage& image) {
            return {image.constBits(), std::ptrdiff_t(image.bytesPerLine()), image.width(), image.height()};
        }
    };

private:
    struct Prepared {
        const LayerDraw* draw = nullptr;
        PixelRect pixels{};
        float cosine = 1, sine = 0;  // the cursor's rotation
        int level0 = 0, level1 = 0;   // the cursor's mip levels and the second's weight
        float levelWeight = 0;
        Level first, second;  // the sprite's levels
        // A sprite placed on whole pixels at its own size shows its texels as they are; a
        // veil whose rectangle lies well away from every pixel it covers is one colour.
        bool texelAligned = false;
        bool uniform = false;
        int spriteX = 0, spriteY = 0;  // the sprite's top-left pixel
    };
    void drawRow(const Prepared& p, int y, std::uint8_t* row) const;

    std::vector<LayerDraw> owned_;
    std::vector<Prepared> draws_;
};

}  // namespace qm
