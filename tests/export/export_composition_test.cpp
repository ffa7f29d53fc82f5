// The main and camera compositions of a real package: which tracks they get from which
// files, and what a missing file does.
#include <gtest/gtest.h>

#include "support/export_test_support.hpp"
#include "platform/media/media_error.hpp"
#include "export/composition_builder.hpp"

namespace qm {
namespace {

TEST(ExportComposition, MainHasScreenVoiceAndSystemSoundWithClipVolumes) {
    testing::TempFolder folder;
    const ProjectPackage package(testing::copyOfFixture(folder.path()));
    Project project = package.loadProject();
    project.audio.micVolume = 0.8;
    project.clips.front().volume = 0.5;
    const auto manifest = package.loadManifest();

    const auto withVideo = CompositionBuilder::buildMain(project, package, manifest, {}, true);
    EXPECT_TRUE(withVideo.hasVideo);
    ASSERT_EQ(withVideo.composition.tracks.size(), 3u);
    EXPECT_EQ(withVideo.composition.tracks[0].mediaType, CompositionMediaType::video);
    EXPECT_EQ(withVideo.composition.tracks[1].file, *package.trackURL(manifest.tracks.mic->file));
    ASSERT_TRUE(withVideo.audioMix.has_value());
    ASSERT_EQ(withVideo.audioMix->inputParameters.size(), 2u);
    const auto& voice = withVideo.audioMix->inputParameters[0];
    EXPECT_EQ(voice.timePitchAlgorithm, TimePitchAlgorithm::spectral);
    EXPECT_FLOAT_EQ(voice.volumeAt(0.5), 0.4f);

    const auto soundOnly = CompositionBuilder::buildMain(project, package, manifest, {}, false);
    EXPECT_FALSE(soundOnly.hasVideo);
    EXPECT_TRUE(soundOnly.composition.tracksOfType(CompositionMediaType::video).empty());
    EXPECT_NEAR(soundOnly.composition.duration(), project.outputDuration(), 0.002);
}

TEST(ExportComposition, CameraAndMissingFiles) {
    testing::TempFolder folder;
    const ProjectPackage package(testing::copyOfFixture(folder.path()));
    const Project project = package.loadProject();
    auto manifest = package.loadManifest();

    const auto camera = CompositionBuilder::buildCamera(project, package, manifest);
    ASSERT_TRUE(camera.has_value());
    EXPECT_TRUE(camera->hasVideo);
    EXPECT_FALSE(camera->audioMix.has_value());
    ASSERT_EQ(camera->composition.tracks.size(), 1u);

    // A processed voice replaces the recorded one, whose file is then never opened.
    std::filesystem::remove(*package.trackURL(manifest.tracks.mic->file));
    EXPECT_THROW(CompositionBuilder::buildMain(project, package, manifest, {}, false), MediaError);
    AudioDerivatives derivatives;
    derivatives.processedMicURL = *package.trackURL(manifest.tracks.system->file);
    EXPECT_NO_THROW(CompositionBuilder::buildMain(project, package, manifest, derivatives, false));

    manifest.tracks.camera.reset();
    EXPECT_FALSE(CompositionBuilder::buildCamera(project, package, manifest).has_value());
    manifest.tracks = {};
    const auto empty = CompositionBuilder::buildMain(project, package, manifest, {}, true);
    EXPECT_TRUE(empty.composition.tracks.empty());
    EXPECT_FALSE(empty.audioMix.has_value());
    EXPECT_FALSE(empty.hasVideo);
}

}  // namespace
}  // namespace qm
