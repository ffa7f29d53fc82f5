#include "render/compositor.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "core/model/log.hpp"
#include "platform/gpu/gpu_device.hpp"
#include "platform/gpu/gpu_render_pass.hpp"
#include "render/camera_layer.hpp"
#include "render/gpu_context.hpp"
#include "render/texture_upload.hpp"

namespace qm {

namespace {

gpu::QuadRecord quadOf(const PixelRect& rect, const FramePlan& plan) {
    return {float(rect.x), float(rect.y), float(rect.width), float(rect.height), float(plan.W), float(plan.H)};
}

// A picture with a size and all of its rows: one the GPU should take.
bool whole(const PixelBufferRef& picture, std::size_t bytesPerPixel) {
    if (!picture || picture->width <= 0 || picture->height <= 0) return false;
    return picture->bytesPerRow >= std::size_t(picture->width) * bytesPerPixel &&
           picture->bytes.size() >= picture->bytesPerRow * std::size_t(picture->height);
}

}  // namespace

Compositor::Compositor(const GpuContext& context, RenderQuality quality,
                       std::optional<std::filesystem::path> projectDirectory)
    : context_(context),
      settings_{quality, false, false},
      backgrounds_(context, std::move(projectDirectory)),
      upper_(context, SpriteTarget::gpu),
      cpuPreferred_(cpuPathPreferred(isSoftwareRenderer(context.device().renderer()))) {}

std::shared_ptr<gpu::Texture> Compositor::placeholder() {
    if (!fallbackBlack_) fallbackBlack_ = solidTexture({placeholderBlue, placeholderGreen, placeholderRed, 255}, 2);
    return fallbackBlack_;
}

bool Compositor::render(gpu::Texture& target, const RenderScene& scene, double time, const PixelBufferRef& screen,
                        const PixelBufferRef& camera, const PixelBufferRef& cameraMask, const PreparedBase* prepared) {
    lastError_.clear();
    try {
        const LookSettings& look = scene.project.look;
        const bool hasScreen = whole(screen, 4);
        const bool hasCamera = whole(camera, 4);
        const bool hasMask = whole(cameraMask, 1);
        // The camera's pictures in the GPU, for a bubble the GPU draws.
        auto cameraTextures = [&] {
            std::shared_ptr<gpu::Texture> cameraTexture =
                textures_.texture(camera, gpu::PixelFormat::bgra8, FrameSlot::camera);
            if (hasCamera && !cameraTexture) {
                throw std::runtime_error("The camera's picture (" + std::to_string(camera->width) + " x " +
                                         std::to_string(camera->height) + " pixels) could not be loaded into the GPU.");
            }
            std::shared_ptr<gpu::Texture> maskTexture =
                textures_.texture(cameraMask, gpu::PixelFormat::r8, FrameSlot::cameraMask);
            if (hasMask && !maskTexture) {
                throw std::runtime_error("The camera's person mask (" + std::to_string(cameraMask->width) + " x " +
                                         std::to_string(cameraMask->height) + " pixels) could not be loaded into the GPU.");
            }
            return CameraTextures{std::move(cameraTexture), std::move(maskTexture)};
        };

        if (hasScreen) {
            const FramePlan plan = planFrame(scene, time, target.width(), target.height(), settings_,
                                             Size2{double(screen->width), double(screen->height)});
            if (drawsBaseOnCpu(path_, cpuPreferred_, plan)) {
                // Background, shadow and recording on the CPU, the layers above on the GPU. A
                // frame that shows the same picture where the last one did (a still stretch
                // exported at a higher rate than it was recorded) has them drawn already, and
                // so has one whose layers were drawn ahead.
                // The camera bubble joins them unless a layer drawn before it (a callout, a
                // click ring, the cursor) comes near it: drawn first, it would end up beneath.
                const std::vector<LayerDraw> overRecording = upper_.overRecording(scene, plan, time);
                std::optional<CpuBubble> bubble = cpuBubbleFor(scene, plan, hasCamera ? camera : nullptr, hasMask);
                if (bubble && std::ranges::any_of(overRecording, [&](const LayerDraw& d) { return bubble->overlaps(d); })) {
                    bubble.reset();
                }
                std::shared_ptr<const PixelBuffer> base;
                bool bubbleDrawn = false;
                if (prepared && prepared->pixels && prepared->screen == screen && prepared->background == look.background &&
                    prepared->layers == BaseLayers(plan)) {
                    // Layers drawn ahead without the bubble serve as they are; with it, only
                    // when it is the bubble this frame shows there.
                    if (!prepared->bubble || (bubble && *prepared->bubble == *bubble)) {
                        base = prepared->pixels;
                        bubbleDrawn = prepared->bubble.has_value();
                    } else {
                        base = prepared->withoutBubble;
                    }
                }
                if (!base) {
                    base = cpuBase_.draw(plan, look.background, backgrounds_.image(look.background, plan.W, plan.H),
                                         screen, bubble)
                               .pixels;
                    bubbleDrawn = bubble.has_value();
                }
                const CameraTextures cameraOnGpu = bubbleDrawn ? CameraTextures{} : cameraTextures();
                target.replaceWithRGBA(base->bytes.data(), static_cast<int>(base->bytesPerRow));
                gpu::RenderPass pass(target, std::nullopt);
                drawUpperLayers(pass, scene, plan, time, overRecording, cameraOnGpu.camera, cameraOnGpu.mask);
                ++cpuFrames_;
                if (bubbleDrawn) ++cpuBubbles_;
                return true;
            }
        }

        // Textures of this frame's inputs; they stay referenced until the frame is drawn.
        const CameraTextures cameraOnGpu = cameraTextures();
        std::shared_ptr<gpu::Texture> recording = textures_.texture(screen, gpu::PixelFormat::bgra8, FrameSlot::screen);
        if (hasScreen && !recording) {
            throw std::runtime_error("The recording's picture (" + std::to_string(screen->width) + " x " +
                                     std::to_string(screen->height) + " pixels) could not be loaded into the GPU.");
        }
        if (!recording) recording = placeholder();
        std::optional<Size2> recordingSize;
        if (recording) recordingSize = Size2{double(recording->width()), double(recording->height())};

        const FramePlan plan = planFrame(scene, time, target.width(), target.height(), settings_, recordingSize);

        // The blur masks' copy is made before the frame's pass, with the first active blur mask.
        if (recording) blurScreen(scene, plan, *recording);

        gpu::RenderPass pass(target, std::array<float, 4>{0, 0, 0, 1});
        // The background and the shadow are drawn only where the recording does not cover
        // them; for a zoomed-in frame that is nothing at all.
        drawBackground(pass, plan, look);
        if (plan.scissor) pass.setScissor(plan.scissor->x, plan.scissor->y, plan.scissor->width, plan.scissor->height);
        if (plan.shadowQuad) {
            if (const gpu::Program* shadow = context_.pipeline("shadow_fs")) {
                const PixelRect whole = pixelsOf(*plan.shadowQuad);
                for (const PixelRect& part : rectsAround(whole, plan.opaqueRecording)) {
                    // The whole quad when nothing is cut away, exactly as planned.
                    const gpu::QuadRecord quad = part == whole ? *plan.shadowQuad : quadOf(part, plan);
                    pass.draw(*shadow, gpu::Blend::premultiplied, quad, &plan.shadow, sizeof plan.shadow);
                }
            }
        }
        if (plan.screenQuad && recording) drawRecording(pass, plan, *recording);
        // Covering masks hide their part of the recording whenever it is drawn; the other
        // overlays only while the frame is mostly visible.
        if (recording && (plan.screenQuad || plan.drawsFrameOverlays())) {
            drawMasks(pass, scene, plan, time, recording, !plan.drawsFrameOverlays());
        }
        pass.resetScissor();
        drawUpperLayers(pass, scene, plan, time, upper_.overRecording(scene, plan, time), cameraOnGpu.camera,
                        cameraOnGpu.mask);
        return true;
    } catch (const std::exception& error) {
        // A frame that cannot be drawn is reported; the next one tries again.
        lastError_ = error.what();
        if (lastError_.empty()) lastError_ = "A frame could not be drawn.";
        logError("render", std::string("A frame could not be drawn: ") + lastError_);
        return false;
    }
}

void Compositor::drawUpperLayers(gpu::RenderPass& pass, const RenderScene& scene, const FramePlan& plan, double time,
                                 std::span<const LayerDraw> overRecording, const std::shared_ptr<gpu::Texture>& camera,
                                 const std::shared_ptr<gpu::Texture>& mask) {
    if (!overRecording.empty()) {
        if (plan.scissor) pass.setScissor(plan.scissor->x, plan.scissor->y, plan.scissor->width, plan.scissor->height);
        executeDraws(pass, context_, overRecording);
        pass.resetScissor();
    }
    // Then the camera bubble, captions, keystroke labels and brand overlays, over
    // everything.
    drawCamera(pass, scene, plan, camera, mask);
    executeDraws(pass, context_, upper_.textAndBrand(scene, plan, time, backgrounds_));
}

void Compositor::drawRecording(gpu::RenderPass& pass, const FramePlan& plan, const gpu::Texture& recording) {
    const gpu::Program* edges = context_.pipeline("screen_fs", plan.screenVariant);
    if (!edges) return;
    auto draw = [&](const gpu::Program& program, const gpu::QuadRecord& quad) {
        pass.draw(program, gpu::Blend::premultiplied, quad, &plan.screen, sizeof plan.screen,
                  {{&recording, &context_.linearClamp()}});
    };
    const gpu::Program* interior =
        plan.opaqueRecording ? context_.pipeline("screen_fs", plan.screenVariant + screenInteriorVariantOffset) : nullptr;
    if (!interior || interior == edges) {
        draw(*edges, *plan.screenQuad);
        return;
    }
    // Inside the opaque part the outline and inset need not be worked out; around it the
    // full drawing, on the pixels of the planned quad.
    for (const PixelRect& part : rectsAround(pixelsOf(*plan.screenQuad), plan.opaqueRecording)) {
        draw(*edges, quadOf(part, plan));
    }
    draw(*interior, quadOf(*plan.opaqueRecording, plan));
}

void Compositor::drawBackground(gpu::RenderPass& pass, const FramePlan& plan, const LookSettings& look) {
    std::shared_ptr<gpu::Texture> background = backgrounds_.texture(look.background, plan.W, plan.H);
    if (!background) return;
    const gpu::Program* program = context_.pipeline("bg_fs");
    if (!program) return;
    for (const PixelRect& part : rectsAround({0, 0, plan.W, plan.H}, plan.opaqueRecording)) {
        pass.draw(*program, gpu::Blend::premultiplied, quadOf(part, plan), nullptr, 0,
                  {{background.get(), &context_.linearClamp()}});
    }
}

std::optional<QImage> Compositor::renderImage(const RenderScene& scene, double time, int width, int height,
                                              const PixelBufferRef& screen, const PixelBufferRef& camera,
                                              const PixelBufferRef& cameraMask) {
    std::optional<gpu::Texture> target;
    try {
        target.emplace(width, height, context_.colorFormat());
    } catch (const gpu::GpuError&) {
        return std::nullopt;
    }
    if (!render(*target, scene, time, screen, camera, cameraMask)) return std::nullopt;
    QImage image = readTexture(*target);
    if (image.isNull()) return std::nullopt;
    return image;
}

}  // namespace qm
