#pragma once
// The first layers of a frame — background, window shadow and the cropped, rounded, scaled
// recording — drawn on the CPU the way the compositor's shaders draw them. A software GPU
// spends most of a frame shading these full-canvas layers; for frames where the recording
// only scales, moves and smears (no masks or lens reading it) the CPU draws them in a
// fraction of the time, and the GPU adds the small layers above (cursor, callouts, captions;
// the camera bubble too when the CPU does not draw it, see drawBubble). On a hardware GPU
// every frame stays on the GPU unless asked otherwise.
#include <QImage>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/model/look_settings.hpp"
#include "platform/media/pixel_buffer.hpp"
#include "render/cpu_camera.hpp"
#include "render/frame_plan.hpp"
#include "render/upper_layers.hpp"

namespace qm {

class BandPool;

// Where the base layers of a frame are drawn.
enum class CompositingPath {
    automatic,  // on the CPU when it is preferred (see cpuPathPreferred) and the frame allows it
    gpu,        // always on the GPU
    cpu,        // on the CPU whenever the frame allows it
};

// The path named by $QM_COMPOSITOR ("gpu", "cpu"; anything else or unset is automatic).
CompositingPath compositingPathFromEnvironment();
CompositingPath parseCompositingPath(std::string_view text);

// Whether a GL renderer string names a renderer that runs on the CPU.
bool isSoftwareRenderer(std::string_view renderer);

// Whether the CPU draws this frame's base layers exactly as the shaders would: the recording
// is drawn (still, or smeared over the shutter's moments while it moves) and no mask or lens
// reads the recording.
bool cpuCanDrawBase(const FramePlan& plan);

// Whether the automatic path prefers the CPU: with a software GPU, on any number of cores.
// The CPU draws these layers for less processor time than the software rasteriser, and with
// its band helpers kept between frames and unchanged frames drawn once, sooner on many cores
// too (bench_export measures it).
bool cpuPathPreferred(bool softwareGpu);

// The choice for one frame: never on the GPU path, whenever possible on the CPU path, and
// on the automatic path whenever possible when the CPU is preferred.
bool drawsBaseOnCpu(CompositingPath path, bool cpuPreferred, const FramePlan& plan);

// Per row of two pictures of one size, 1 where their pixels differ (padding aside); empty
// when the sizes differ. Screen recordings change in a few rows from one frame to the next.
std::vector<std::uint8_t> changedRows(const PixelBuffer& a, const PixelBuffer& b);

// First layers drawBase drew before with the same plan and background from another screen
// picture, and the rows of the screen picture that differ from that one (changedRows).
struct EarlierBase {
    const PixelBuffer* pixels = nullptr;
    const std::vector<std::uint8_t>* changed = nullptr;
};

class CpuCompositor {
public:
    // `threads` bands are drawn at once; 0 takes the cores this process may run on, at most 8.
    explicit CpuCompositor(int threads = 0);
    ~CpuCompositor();
    CpuCompositor(CpuCompositor&&) noexcept;
    CpuCompositor& operator=(CpuCompositor&&) noexcept;

    // Draws the background, shadow and recording of `plan` into `out` (made plan.W × plan.H
    // when it is not), as R, G, B, A bytes with premultiplied alpha. `background` is the
    // canvas-sized picture (premultiplied ARGB32; null draws black), `recording` the screen
    // frame (B, G, R, A). The background with its shadow is kept between frames and made
    // again only when it changes. With `earlier`, canvas rows whose recording rows are all
    // unchanged are copied from it (not done for a smeared recording, whose rows read many).
    void drawBase(PixelBuffer& out, const FramePlan& plan, const QImage& background, const PixelBuffer& recording,
                  const EarlierBase& earlier = {});

    // `base` (as drawBase draws it) with the camera bubble over it, into `out`.
    void drawBubble(PixelBuffer& out, const PixelBuffer& base, const CpuBubble& bubble);

    // How many times the background with its shadow was made (for checks).
    int layerCount() const { return layers_; }

private:
    struct LayerKey {
        qint64 background = 0;
        int W = 0, H = 0;
        std::optional<PixelRect> shadowPixels;
        std::vector<float> shadow;  // the shadow record's values
        std::optional<PixelRect> scissor;
        std::optional<PixelRect> hole;
        friend bool operator==(const LayerKey&, const LayerKey&) = default;
    };
    void makeLayer(const FramePlan& plan, const QImage& background, const std::optional<PixelRect>& hole);
    // Runs fn(y0, y1) over bands of [top, bottom).
    template <typename Fn>
    void forBands(int top, int bottom, const Fn& fn);

    struct BandScratch;

    int threads_ = 1;
    std::unique_ptr<BandPool> bands_;  // the helpers drawing bands beside the calling thread
    std::vector<std::unique_ptr<BandScratch>> scratch_;  // one per band
    PixelBuffer layer_;  // background and shadow, R, G, B, A; undefined inside the hole
    std::optional<LayerKey> layerKey_;
    int layers_ = 0;
};

// The CPU's first layers of one frame, drawn ahead of the frame itself (by another thread)
// and what they were drawn from, so the compositor can tell whether they are the layers it
// would draw.
struct PreparedBase {
    std::shared_ptr<const PixelBuffer> screen;  // the screen picture drawn
    BaseLayers layers;
    BackgroundSettings background;
    std::shared_ptr<const PixelBuffer> pixels;  // R, G, B, A, premultiplied
    std::optional<CpuBubble> bubble;  // the camera bubble drawn over them, if it was
    std::shared_ptr<const PixelBuffer> withoutBubble;  // then the same layers without it
    // Every layer above these, when the CPU draws them all: then the frame is finished on
    // the CPU (finishOnCpu) and needs no GPU at all.
    std::optional<CpuUpperLayers> upper;
};

// The whole frame of `base`, which holds its upper layers: its first layers with the upper
// ones over them in the GPU's order, into `out` (made the canvas's size when it is not) as
// B, G, R, A, the order the encoder takes. A bubble drawn with the first layers is taken as
// it is unless a callout, click ring or cursor comes near it; then it is drawn again over
// them. Drawn on the calling thread (a frame's upper layers are small: the stage that drew
// the first layers goes on with the next frame meanwhile). False, with `out` untouched, for a
// base without its upper layers or its pictures. With `bubbleColours`, a bubble drawn here
// keeps its colours there for the next frame (see BubbleColours).
bool finishOnCpu(const PreparedBase& base, PixelBuffer& out, BubbleColours* bubbleColours = nullptr);
// The same frame as rows in R, G, B, A order, without copying more than it draws on: the
// rows no upper layer reaches are those of the base's own pictures, the others are drawn in
// `scratch` (made the canvas's size when it is not). The rows stay valid while `base` and
// `scratch` do.
bool finishOnCpu(const PreparedBase& base, PixelBuffer& scratch, PixelRows& rows, BubbleColours* bubbleColours = nullptr);

// The CPU's first layers of frame after frame, each in a picture of its own that stays
// unchanged while it is held. A frame with the same screen picture, plan and background as
// the last one is handed the same picture.
class CpuBaseFrames {
public:
    // `threads` as for CpuCompositor.
    explicit CpuBaseFrames(int threads = 0);

    // The first layers of `plan` over `background` (a canvas-sized premultiplied ARGB32
    // picture, or null for black) with the screen picture `screen`, and the camera bubble
    // over them when one is given.
    PreparedBase draw(const FramePlan& plan, const BackgroundSettings& settings, const QImage& background,
                      const std::shared_ptr<const PixelBuffer>& screen, const std::optional<CpuBubble>& bubble = {});

private:
    std::shared_ptr<PixelBuffer> freePicture();

    CpuCompositor cpu_;
    std::optional<PreparedBase> last_;           // without the bubble
    std::optional<PreparedBase> lastWithBubble_;  // the last one with it
    qint64 lastBackground_ = 0;
    std::vector<std::shared_ptr<PixelBuffer>> pictures_;  // drawn into when no one else holds them
};

}  // namespace qm
