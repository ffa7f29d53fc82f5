// The compositor's base frame at 1080p on the sample package: background, shadow and the
// rounded, zoomed recording (motion blur as the sample's look sets it), with the frame read
// back as an export does, against a bare upload + copy + read-back of the same frames on
// the same context. Decoding is done beforehand and not measured.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/motion/canvas.hpp"
#include "core/model/uuid.hpp"
#include "platform/gpu/gpu_render_pass.hpp"
#include "render/camera_layer.hpp"
#include "render/compositor.hpp"
#include "render/cpu_camera.hpp"
#include "render/cpu_compositor.hpp"
#include "render/cpu_draws.hpp"
#include "render/gpu_context.hpp"
#include "generated/sample_project.hpp"
#include "render/scene_builder.hpp"
#include "platform/media/sequential_frame_reader.hpp"

namespace qm {
namespace {

constexpr int kFrames = 60;  // two seconds at 30 frames per second, cycled

struct SampleFixture {
    std::filesystem::path folder;
    std::shared_ptr<const RenderScene> scene;
    std::vector<PixelBufferRef> frames;
    std::vector<double> times;
    int width = 0;
    int height = 0;

    SampleFixture() {
        static int argc = 1;
        static char name[] = "bench_compositor";
        static char* argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        if (QGuiApplication::instance() == nullptr) new QGuiApplication(argc, argv);

        folder = std::filesystem::temp_directory_path() / ("qm-bench-" + Uuid::random().toString());
        std::filesystem::create_directories(folder);
        DemoProjectOptions options;
        options.duration = 4;
        options.includeCamera = false;
        options.includeMic = false;
        options.includeSystemAudio = false;
        const ProjectPackage package = DemoProjectFactory::create(folder / "Sample.qmproj", options);
        auto assets = std::make_shared<const RecordingAssets>(package);
        Project project = package.loadProject();
        scene = SceneBuilder::build(project, assets, nullptr, {}, {});
        const Size2 canvas = CanvasSpec::sizeWithShortSide(project.look.aspect, scene->cropAspect, 1080);
        width = static_cast<int>(canvas.width);
        height = static_cast<int>(canvas.height);
        SequentialFrameReader reader(*assets->urlForVideo(assets->manifest().tracks.screen));
        // Output times from 1.5 s on, so the sample's first zoom is part of the run.
        for (int i = 0; i < kFrames; ++i) {
            const double t = 1.5 + i / 30.0;
            times.push_back(t);
            frames.push_back(reader.frameAtOrBefore(scene->mapper.sourceAtOutput(t).time)->pixels);
        }
    }
    ~SampleFixture() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

SampleFixture& fixture() {
    static SampleFixture made;
    return made;
}

void composeFrames(benchmark::State& state, RenderQuality quality, CompositingPath path = CompositingPath::gpu,
                   bool onlyCpuFrames = false) {
    GpuContext* context = GpuContext::shared();
    if (context == nullptr) {
        state.SkipWithError("no GPU context");
        return;
    }
    SampleFixture& sample = fixture();
    Compositor compositor(*context, quality, std::nullopt);
    compositor.setCompositingPath(path);
    gpu::Texture target(sample.width, sample.height, gpu::PixelFormat::bgra8);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(sample.width) * sample.height * 4);
    // With `onlyFrames`, the frames the CPU can draw and no others.
    std::vector<int> order;
    for (int k = 0; k < kFrames; ++k) {
        const auto& f = *sample.frames[std::size_t(k)];
        const FramePlan plan = planFrame(*sample.scene, sample.times[std::size_t(k)], sample.width, sample.height, {},
                                         Size2{double(f.width), double(f.height)});
        if (!onlyCpuFrames || cpuCanDrawBase(plan)) order.push_back(k);
    }
    std::size_t next = 0;
    for (auto _ : state) {
        const int i = order[next];
        next = (next + 1) % order.size();
        compositor.render(target, *sample.scene, sample.times[i], sample.frames[i]);
        target.readPixels(pixels.data(), sample.width * 4);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::to_string(sample.width) + "x" + std::to_string(sample.height) + " on " +
                   context->device().renderer() + ", " + std::to_string(compositor.cpuFrameCount()) + " of " +
                   std::to_string(state.iterations()) + " on the CPU");
}

void BM_CompositorBaseFrame(benchmark::State& state) { composeFrames(state, RenderQuality::quality); }
// The same frames with the first layers drawn on the CPU wherever the frame allows it.
void BM_CompositorBaseFrameCpuPath(benchmark::State& state) {
    composeFrames(state, RenderQuality::quality, CompositingPath::cpu);
}
// Only the frames the CPU can draw, on either path.
void BM_CpuDrawableFramesOnGpu(benchmark::State& state) {
    composeFrames(state, RenderQuality::quality, CompositingPath::gpu, true);
}
void BM_CpuDrawableFramesOnCpu(benchmark::State& state) {
    composeFrames(state, RenderQuality::quality, CompositingPath::cpu, true);
}
// The CPU's layers alone, for the frames it draws (or only those the shutter smears over
// many moments), on one thread.
void cpuBaseLayers(benchmark::State& state, bool onlySmeared) {
    GpuContext* context = GpuContext::shared();
    if (context == nullptr) {
        state.SkipWithError("no GPU context");
        return;
    }
    SampleFixture& sample = fixture();
    Compositor compositor(*context, RenderQuality::quality, std::nullopt);
    CpuCompositor cpu(1);
    PixelBuffer out;
    std::vector<FramePlan> plans;
    std::vector<int> frames;
    for (int i = 0; i < kFrames; ++i) {
        const auto& f = *sample.frames[std::size_t(i)];
        FramePlan plan = planFrame(*sample.scene, sample.times[std::size_t(i)], sample.width, sample.height, {},
                                   Size2{double(f.width), double(f.height)});
        if (!cpuCanDrawBase(plan)) continue;
        if (onlySmeared && !(plan.screenVariant == screenMotionBlurVariant && plan.screen.sampleCount > 1)) continue;
        plans.push_back(std::move(plan));
        frames.push_back(i);
    }
    const QImage& background =
        compositor.backgrounds().image(sample.scene->project.look.background, sample.width, sample.height);
    std::size_t i = 0;
    for (auto _ : state) {
        cpu.drawBase(out, plans[i], background, *sample.frames[std::size_t(frames[i])]);
        i = (i + 1) % plans.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::to_string(plans.size()) + " frames");
}
// The layers over the recording of the sample's frames (cursor, its blur, click rings), on
// one thread: planned and drawn on the CPU over a canvas, or planned with textures and drawn
// by the GPU over the same canvas uploaded, then read back (what the CPU's drawing saves).
void upperLayers(benchmark::State& state, bool onCpu) {
    GpuContext* context = GpuContext::shared();
    if (context == nullptr) {
        state.SkipWithError("no GPU context");
        return;
    }
    SampleFixture& sample = fixture();
    const int W = sample.width, H = sample.height;
    BackgroundProvider backgrounds(std::nullopt);
    UpperLayers layers(onCpu ? SpriteTarget::cpu : SpriteTarget::gpu);
    std::vector<FramePlan> plans;
    for (int i = 0; i < kFrames; ++i) {
        const auto& f = *sample.frames[std::size_t(i)];
        plans.push_back(planFrame(*sample.scene, sample.times[std::size_t(i)], W, H, {},
                                  Size2{double(f.width), double(f.height)}));
    }
    PixelBuffer canvas(W, H);
    gpu::Texture target(W, H, gpu::PixelFormat::bgra8);
    std::size_t i = 0;
    std::int64_t draws = 0;
    for (auto _ : state) {
        const FramePlan& plan = plans[i];
        const double t = sample.times[i];
        std::vector<LayerDraw> over = layers.overRecording(*sample.scene, plan, t);
        std::vector<LayerDraw> above = layers.textAndBrand(*sample.scene, plan, t, backgrounds);
        draws += std::int64_t(over.size() + above.size());
        if (onCpu) {
            CpuDraws(over, W, H, plan.scissor).draw(0, H, canvas);
            CpuDraws(above, W, H).draw(0, H, canvas);
        } else {
            target.replaceWithRGBA(canvas.bytes.data(), int(canvas.bytesPerRow));
            {
                gpu::RenderPass pass(target, std::nullopt);
                executeDraws(pass, *context, over);
                executeDraws(pass, *context, above);
            }
            target.readPixels(canvas.bytes.data(), int(canvas.bytesPerRow));
        }
        benchmark::DoNotOptimize(canvas.bytes.data());
        i = (i + 1) % plans.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::to_string(W) + "x" + std::to_string(H) + ", " +
                   std::to_string(double(draws) / double(std::max<std::int64_t>(state.iterations(), 1))) +
                   " draws a frame");
}
void BM_UpperLayersOnCpu(benchmark::State& state) { upperLayers(state, true); }
void BM_UpperLayersOnGpu(benchmark::State& state) { upperLayers(state, false); }

void BM_CpuBaseLayers(benchmark::State& state) { cpuBaseLayers(state, false); }
void BM_CpuSmearedBaseLayers(benchmark::State& state) { cpuBaseLayers(state, true); }

// The camera bubble at 1080p (a 240-pixel circle with its shadow, a sharpened 640 x 360
// camera picture), over an opaque canvas that is uploaded and read back each time: on the
// GPU (its shaders) or on the CPU (one thread) before the upload, or not at all.
enum class BubbleOn { gpu, cpu, none };

void cameraBubble(benchmark::State& state, BubbleOn on) {
    GpuContext* context = GpuContext::shared();
    if (context == nullptr) {
        state.SkipWithError("no GPU context");
        return;
    }
    const int W = 1728, H = 1080;
    auto camera = std::make_shared<PixelBuffer>(640, 360);
    for (int y = 0; y < camera->height; ++y)
        for (int x = 0; x < camera->width; ++x) {
            std::uint8_t* p = camera->row(y) + std::size_t(x) * 4;
            p[0] = std::uint8_t(x), p[1] = std::uint8_t(y), p[2] = std::uint8_t(x ^ y), p[3] = 255;
        }
    auto cameraTexture = std::make_shared<gpu::Texture>(camera->width, camera->height, gpu::PixelFormat::bgra8);
    cameraTexture->upload(camera->bytes.data(), int(camera->bytesPerRow));
    CameraSettings settings;
    settings.sharpen = 0.3;
    const CameraPlacement placement{{1440, 800, 240, 240}, 120, 1, false};
    const std::vector<LayerDraw> draws = cameraDraws(placement, settings, {640, 360}, CameraTextures{cameraTexture, nullptr},
                                                     false, std::nullopt, W, H);
    const std::optional<CpuBubble> bubble = cpuBubbleOf(draws, camera);
    PixelBuffer base(W, H), canvas(W, H);
    std::fill(base.bytes.begin(), base.bytes.end(), std::uint8_t(200));
    gpu::Texture target(W, H, gpu::PixelFormat::bgra8);
    std::vector<std::uint8_t> pixels(std::size_t(W) * H * 4);
    for (auto _ : state) {
        canvas.bytes = base.bytes;
        if (on == BubbleOn::cpu) {
            const BubbleRows rows(*bubble, W, H);
            rows.draw(0, H, canvas);
        }
        target.replaceWithRGBA(canvas.bytes.data(), int(canvas.bytesPerRow));
        if (on == BubbleOn::gpu) {
            gpu::RenderPass pass(target, std::nullopt);
            executeDraws(pass, *context, draws);
        }
        target.readPixels(pixels.data(), W * 4);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CameraBubbleOnGpu(benchmark::State& state) { cameraBubble(state, BubbleOn::gpu); }
void BM_CameraBubbleOnCpu(benchmark::State& state) { cameraBubble(state, BubbleOn::cpu); }
void BM_CameraBubbleNone(benchmark::State& state) { cameraBubble(state, BubbleOn::none); }

void BM_CompositorBaseFramePerformance(benchmark::State& state) { composeFrames(state, RenderQuality::performance); }

void BM_UploadCopyReadback(benchmark::State& state) {
    GpuContext* context = GpuContext::shared();
    if (context == nullptr) {
        state.SkipWithError("no GPU context");
        return;
    }
    SampleFixture& sample = fixture();
    FrameTextures textures;
    gpu::Texture target(sample.width, sample.height, gpu::PixelFormat::bgra8);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(sample.width) * sample.height * 4);
    const gpu::Program& copy = *context->opaquePipeline("copy_fs");
    const gpu::QuadRecord quad{0, 0, float(sample.width), float(sample.height), float(sample.width), float(sample.height)};
    int i = 0;
    for (auto _ : state) {
        auto texture = textures.texture(sample.frames[i], gpu::PixelFormat::bgra8, FrameSlot::screen);
        {
            gpu::RenderPass pass(target, std::nullopt);
            pass.draw(copy, gpu::Blend::replace, quad, nullptr, 0, {{texture.get(), &context->linearClamp()}});
        }
        target.readPixels(pixels.data(), sample.width * 4);
        benchmark::DoNotOptimize(pixels.data());
        i = (i + 1) % kFrames;
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_CompositorBaseFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompositorBaseFrameCpuPath)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CpuDrawableFramesOnGpu)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CpuDrawableFramesOnCpu)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CpuBaseLayers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CpuSmearedBaseLayers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompositorBaseFramePerformance)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CameraBubbleOnGpu)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CameraBubbleOnCpu)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CameraBubbleNone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UploadCopyReadback)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UpperLayersOnCpu)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UpperLayersOnGpu)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qm
