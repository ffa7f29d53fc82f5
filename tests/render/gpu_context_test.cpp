// The shared GPU context: its shader file, its programs and how set-up failures read, and
// frame textures that upload a picture only when it changed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "core/package/file_io.hpp"
#include "render/frame_textures.hpp"
#include "render/render_error.hpp"
#include "render/shader_library.hpp"
#include "support/render_test_support.hpp"

namespace qm {
namespace {

using testing::TempFolder;

TEST(GpuContext, BuildsEveryProgramOfTheShaderFile) {
    QM_REQUIRE_GPU();
    const GpuContext& context = testing::context();
    std::vector<std::string> blended, opaque;
    for (const auto& [name, program] : context.pipelines()) blended.push_back(name);
    for (const auto& [name, program] : context.opaquePipelines()) opaque.push_back(name);
    EXPECT_EQ(blended, (std::vector<std::string>{"bg_fs", "camera_fs", "cursor_fs", "dim_fs", "lens_fs", "maskblur_fs",
                                                 "ring_fs", "screen_fs", "shadow_fs", "solid_fs", "sprite_fs",
                                                 "stroke_fs"}));
    EXPECT_EQ(opaque, (std::vector<std::string>{"copy_fs", "gaussian_fs"}));
    EXPECT_EQ(context.pipeline("copy_fs"), nullptr);
    EXPECT_NE(context.opaquePipeline("copy_fs"), nullptr);
    EXPECT_EQ(GpuContext::shared(), &context);
    // The recording's program comes in its four filters and the motion-blurred variant, each
    // also for the inside of the picture.
    EXPECT_EQ(context.pipelines().at("screen_fs").variantCount(), 10);
    EXPECT_NE(context.pipeline("screen_fs", 4), context.pipeline("screen_fs", 0));
    EXPECT_NE(context.pipeline("screen_fs", 9), context.pipeline("screen_fs", 4));
    EXPECT_EQ(context.pipeline("screen_fs", 10), context.pipeline("screen_fs", 0));
}

TEST(GpuContext, SetUpFailuresSaySoInASentence) {
    QM_REQUIRE_GPU();
    try {
        GpuContext::make(std::filesystem::path("/nonexistent/shaders") / shader_library::fileName);
        FAIL() << "a context was made without its shader file";
    } catch (const RenderError& error) {
        EXPECT_EQ(error.kind, RenderError::Kind::pipeline);
        EXPECT_STREQ(error.what(),
                     "Could not build the render pipeline \u201Ccompositor.glsl is missing from the shaders folder "
                     "/nonexistent/shaders\u201D.");
    }

    const std::string library = readWholeFile(shader_library::defaultShaderFile());
    std::string withoutVertex = library;
    for (std::size_t at; (at = withoutVertex.find("quad_vs")) != std::string::npos;) withoutVertex.replace(at, 7, "quad_xx");
    try {
        GpuContext::makeFromSource(withoutVertex);
        FAIL() << "a context was made without its vertex function";
    } catch (const RenderError& error) {
        EXPECT_EQ(error.kind, RenderError::Kind::pipeline);
        EXPECT_EQ(error.detail, "bg_fs");
    }

    std::string broken = library;
    broken.replace(broken.find("return shadowColor * strength;"), 30, "return shadowColour;");
    try {
        GpuContext::makeFromSource(broken);
        FAIL() << "a broken shader compiled";
    } catch (const RenderError& error) {
        EXPECT_EQ(error.kind, RenderError::Kind::shader);
        EXPECT_NE(std::string(error.what()).find("shadow_fs"), std::string::npos) << error.what();
    }
}

TEST(ShaderLibrary, FindsTheFileThroughTheVariableAndEntryPointsOutsideComments) {
    TempFolder folder;
    ::setenv(shader_library::directoryVariable, folder.path().c_str(), 1);
    EXPECT_EQ(shader_library::defaultShaderFile(), folder.path() / "compositor.glsl");
    ::unsetenv(shader_library::directoryVariable);
    EXPECT_EQ(shader_library::defaultShaderFile().filename(), "compositor.glsl");
    EXPECT_EQ(shader_library::defaultShaderFile().parent_path().filename(), "shaders");

    // An installed program finds the file in the shared data folder beside its own folder.
    const auto bin = folder.path() / "bin";
    const auto shared = folder.path() / "share" / "quillmere" / "shaders";
    std::filesystem::create_directories(bin);
    EXPECT_EQ(shader_library::shaderFileFor(bin), bin / "shaders" / "compositor.glsl") << "neither: the one beside";
    std::filesystem::create_directories(shared);
    writeFileAtomically(shared / "compositor.glsl", "installed");
    EXPECT_EQ(shader_library::shaderFileFor(bin), shared / "compositor.glsl");
    std::filesystem::create_directories(bin / "shaders");
    writeFileAtomically(bin / "shaders" / "compositor.glsl", "built");
    EXPECT_EQ(shader_library::shaderFileFor(bin), bin / "shaders" / "compositor.glsl") << "a build's own comes first";

    EXPECT_TRUE(shader_library::declaresEntryPoint("vec4 bg_fs() { }", "bg_fs"));
    EXPECT_TRUE(shader_library::declaresEntryPoint("vec4\nbg_fs (void)", "bg_fs"));
    EXPECT_FALSE(shader_library::declaresEntryPoint("// vec4 bg_fs() {}\n", "bg_fs"));
    EXPECT_FALSE(shader_library::declaresEntryPoint("/* vec4 bg_fs() */", "bg_fs"));
    EXPECT_FALSE(shader_library::declaresEntryPoint("vec4 bg_fs2() {}", "bg_fs"));
    EXPECT_FALSE(shader_library::declaresEntryPoint("x = bg_fs();", "bg_fs"));
}

TEST(FrameTextures, UploadsAPictureOnlyWhenItChanged) {
    QM_REQUIRE_GPU();
    FrameTextures textures;
    auto first = std::make_shared<PixelBuffer>(6, 4);
    first->row(3)[0] = 200;  // blue of the bottom-left pixel
    first->row(3)[3] = 255;
    auto texture = textures.texture(first, gpu::PixelFormat::bgra8, FrameSlot::screen);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), 6);
    EXPECT_EQ(textures.texture(first, gpu::PixelFormat::bgra8, FrameSlot::screen), texture);
    EXPECT_EQ(textures.uploadCount(), 1);

    std::vector<std::uint8_t> back(6 * 4 * 4);
    texture->readPixels(back.data(), 24);
    EXPECT_EQ(back[3 * 24 + 0], 200);

    auto second = std::make_shared<PixelBuffer>(*first);
    textures.texture(second, gpu::PixelFormat::bgra8, FrameSlot::screen);
    EXPECT_EQ(textures.uploadCount(), 2);
    EXPECT_EQ(textures.texture(nullptr, gpu::PixelFormat::bgra8, FrameSlot::camera), nullptr);

    // A mask: one byte per pixel.
    auto mask = std::make_shared<PixelBuffer>();
    mask->width = 3;
    mask->height = 2;
    mask->bytesPerRow = 4;
    mask->bytes = {1, 2, 3, 0, 4, 5, 6, 0};
    auto maskTexture = textures.texture(mask, gpu::PixelFormat::r8, FrameSlot::cameraMask);
    ASSERT_TRUE(maskTexture);
    EXPECT_EQ(maskTexture->format(), gpu::PixelFormat::r8);

    // A picture whose rows are shorter than its width is refused, not read past its end.
    auto truncated = std::make_shared<PixelBuffer>(*first);
    truncated->bytes.resize(10);
    EXPECT_EQ(textures.texture(truncated, gpu::PixelFormat::bgra8, FrameSlot::screen), nullptr);
}

}  // namespace
}  // namespace qm
