// The GPU service on whatever EGL device the machine has (llvmpipe in CI): textures keep
// their rows top-down through upload, drawing and read-back, blending is premultiplied, and
// threads share objects.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/gpu/gpu_device.hpp"
#include "platform/gpu/gpu_program.hpp"
#include "platform/gpu/gpu_readback.hpp"
#include "platform/gpu/gpu_render_pass.hpp"
#include "platform/gpu/gpu_texture.hpp"

namespace qm::gpu {
namespace {

constexpr const char* kVertex = R"(#version 330 core
layout(std140) uniform Quad { vec2 origin; vec2 size; vec2 canvas; };
out vec2 uv;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
    uv = corner;
    vec2 p = origin + corner * size;
    gl_Position = vec4(p / canvas * 2.0 - 1.0, 0.0, 1.0);
}
)";

constexpr const char* kSolid = R"(#version 330 core
layout(std140) uniform Record { vec4 color; };
out vec4 fragColor;
void main() { fragColor = color; }
)";

constexpr const char* kCopy = R"(#version 330 core
uniform sampler2D tex0;
in vec2 uv;
out vec4 fragColor;
void main() { fragColor = texture(tex0, uv); }
)";

std::array<std::uint8_t, 4> pixel(const std::vector<std::uint8_t>& image, int width, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return {image[i], image[i + 1], image[i + 2], image[i + 3]};
}

TEST(GpuDevice, OpensAndNamesItsRenderer) {
    Device& device = Device::shared();
    EXPECT_FALSE(device.renderer().empty());
    EXPECT_EQ(&device, &Device::shared());
}

TEST(GpuTexture, UploadAndReadBackKeepRowsAndByteOrder) {
    const int w = 5, h = 3;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(8 * 4 * h), 0);  // padded rows of 8 pixels
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rows[(static_cast<std::size_t>(y) * 8 + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 40);  // blue
            p[1] = static_cast<std::uint8_t>(y * 80);  // green
            p[2] = 7;                                   // red
            p[3] = 255;
        }
    Texture texture(w, h, PixelFormat::bgra8);
    texture.upload(rows.data(), 8 * 4);
    std::vector<std::uint8_t> back(static_cast<std::size_t>(w * h * 4));
    texture.readPixels(back.data(), w * 4);
    EXPECT_EQ(pixel(back, w, 0, 0), (std::array<std::uint8_t, 4>{0, 0, 7, 255}));
    EXPECT_EQ(pixel(back, w, 4, 2), (std::array<std::uint8_t, 4>{160, 160, 7, 255}));
}

TEST(GpuTexture, RejectsEmptySizesAndBuildsFullMipChains) {
    EXPECT_THROW(Texture(0, 4, PixelFormat::bgra8), GpuError);
    Texture texture(336, 200, PixelFormat::bgra8, true);
    EXPECT_EQ(texture.mipLevelCount(), 9);
    EXPECT_EQ(texture.levelSize(8), (std::pair<int, int>{1, 1}));
}

TEST(GpuRenderPass, DrawsTopDownWithPremultipliedBlendingAndScissor) {
    Program solid(kVertex, kSolid);
    Texture target(8, 8, PixelFormat::bgra8);
    {
        RenderPass pass(target, std::array<float, 4>{0, 0, 0, 1});
        // Top half: half-transparent white, premultiplied.
        const float white[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        pass.draw(solid, Blend::premultiplied, QuadRecord{0, 0, 8, 4, 8, 8}, white, sizeof white);
        // Bottom-right pixel only, through the scissor.
        pass.setScissor(7, 7, 1, 1);
        const float red[4] = {1, 0, 0, 1};
        pass.draw(solid, Blend::replace, QuadRecord{0, 0, 8, 8, 8, 8}, red, sizeof red);
    }
    std::vector<std::uint8_t> image(8 * 8 * 4);
    target.readPixels(image.data(), 8 * 4);
    auto top = pixel(image, 8, 3, 1);
    EXPECT_NEAR(top[0], 128, 1);
    EXPECT_EQ(top[3], 255);
    EXPECT_EQ(pixel(image, 8, 3, 5), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
    EXPECT_EQ(pixel(image, 8, 7, 7), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
    EXPECT_EQ(pixel(image, 8, 6, 7), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
}

TEST(GpuRenderPass, UploadedTexturesAreSampledInTheirColoursButNeverDrawnInto) {
    Program copy(kVertex, kCopy);
    // Blue, green, red and grey pixels, in B, G, R, A bytes; mipmapped, so the smaller levels
    // made from the upload keep the colours too.
    const std::uint8_t pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 255};
    Texture source(2, 2, PixelFormat::bgra8, true);
    source.upload(pixels, 8);
    source.generateMipmaps();
    Texture target(2, 2, PixelFormat::bgra8);
    {
        RenderPass pass(target, std::nullopt);
        Sampler linear(SamplerFilter::linear);
        pass.draw(copy, Blend::replace, QuadRecord{0, 0, 2, 2, 2, 2}, nullptr, 0, {{&source, &linear}});
    }
    std::vector<std::uint8_t> image(2 * 2 * 4);
    target.readPixels(image.data(), 8);
    EXPECT_EQ(pixel(image, 2, 0, 0), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(image, 2, 0, 1), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
    EXPECT_EQ(pixel(image, 2, 1, 1), (std::array<std::uint8_t, 4>{9, 9, 9, 255}));
    // Reading the uploaded texture back gives the bytes as they were uploaded.
    std::vector<std::uint8_t> back(16);
    source.readPixels(back.data(), 8);
    EXPECT_EQ(std::vector<std::uint8_t>(pixels, pixels + 16), back);
    EXPECT_THROW(RenderPass(source, std::nullopt), GpuError);
}

TEST(GpuReadback, TwoFramesInFlightComeBackAsDrawn) {
    Program solid(kVertex, kSolid);
    // Two targets, each read back without waiting while the other is drawn, as an export
    // keeps two frames in flight; a padded destination row, as picture buffers have.
    Texture targets[2] = {Texture(5, 3, PixelFormat::bgra8), Texture(5, 3, PixelFormat::bgra8)};
    PendingReadback readbacks[2] = {PendingReadback(5, 3), PendingReadback(5, 3)};
    const float colours[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    std::vector<std::array<std::uint8_t, 4>> seen;
    auto collect = [&](PendingReadback& readback) {
        std::vector<std::uint8_t> rows(8 * 4 * 3, 77);
        readback.finish(rows.data(), 8 * 4);
        seen.push_back({rows[(2 * 8 + 4) * 4], rows[(2 * 8 + 4) * 4 + 1], rows[(2 * 8 + 4) * 4 + 2],
                        rows[(2 * 8 + 4) * 4 + 3]});
        EXPECT_EQ(rows[5 * 4], 77);  // the padding is left alone
    };
    for (int frame = 0; frame < 3; ++frame) {
        Texture& target = targets[frame % 2];
        {
            RenderPass pass(target, std::array<float, 4>{0, 0, 0, 1});
            pass.draw(solid, Blend::replace, QuadRecord{0, 0, 5, 3, 5, 3}, colours[frame], sizeof colours[frame]);
        }
        readbacks[frame % 2].start(target);
        if (frame > 0) collect(readbacks[(frame - 1) % 2]);
    }
    collect(readbacks[0]);
    EXPECT_EQ(seen, (std::vector<std::array<std::uint8_t, 4>>{{0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}}));
    // Nothing pending, or a texture of another size: an error, never a hang.
    EXPECT_FALSE(readbacks[0].isPending());
    std::vector<std::uint8_t> rows(5 * 3 * 4);
    EXPECT_THROW(readbacks[0].finish(rows.data(), 5 * 4), GpuError);
    Texture other(4, 3, PixelFormat::bgra8);
    EXPECT_THROW(readbacks[0].start(other), GpuError);
    EXPECT_THROW(PendingReadback(0, 3), GpuError);
}

TEST(GpuRenderPass, ThreadsShareTexturesAndPrograms) {
    Program copy(kVertex, kCopy);
    Texture source(2, 2, PixelFormat::bgra8);
    const std::uint8_t pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 255};
    source.upload(pixels, 8);
    Device::shared().finish();

    std::vector<std::uint8_t> image(4 * 4 * 4);
    std::thread worker([&] {
        Texture target(4, 4, PixelFormat::bgra8);
        {
            RenderPass pass(target, std::nullopt);
            Sampler nearestEnough(SamplerFilter::linear);
            pass.draw(copy, Blend::replace, QuadRecord{0, 0, 4, 4, 4, 4}, nullptr, 0, {{&source, &nearestEnough}});
        }
        target.readPixels(image.data(), 16);
    });
    worker.join();
    EXPECT_EQ(pixel(image, 4, 0, 0), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(image, 4, 3, 3), (std::array<std::uint8_t, 4>{9, 9, 9, 255}));
}

TEST(GpuProgram, ReportsCompilerMessages) {
    try {
        Program broken(kVertex, "#version 330 core\nvoid main() { nonsense(); }\n");
        FAIL() << "a broken shader compiled";
    } catch (const GpuError& error) {
        EXPECT_NE(std::string(error.what()).find("fragment shader did not compile"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace qm::gpu
