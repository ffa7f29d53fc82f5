// Opening a recording: the required manifest, the optional logs, media locations (plain
// file names only), and the camera and crop aspects.
#include <gtest/gtest.h>

#include <fstream>

#include "core/package/file_io.hpp"
#include "core/package/recording_assets.hpp"
#include "support/render_test_support.hpp"
#include "core/package/key_log.hpp"

namespace qm {
namespace {

using testing::audioTrack;
using testing::TempFolder;
using testing::videoTrack;

RecordingManifest manifestOf(Size2 pixelSize, std::optional<RecordingManifest::VideoTrack> camera = std::nullopt) {
    RecordingManifest::Source source;
    source.pixelSize = pixelSize;
    source.pointSize = {pixelSize.width / 2, pixelSize.height / 2};
    RecordingManifest::Tracks tracks;
    tracks.screen = videoTrack("screen.mov");
    tracks.camera = std::move(camera);
    return RecordingManifest(RecordingManifest::State::finished, 12, source, tracks, {});
}

RecordingManifest::VideoTrack cameraTrack(std::string file, std::optional<std::int64_t> w, std::optional<std::int64_t> h) {
    RecordingManifest::VideoTrack track;
    track.file = std::move(file);
    track.width = w;
    track.height = h;
    return track;
}

TEST(RecordingAssets, NeedsTheManifestAndNothingElse) {
    TempFolder folder;
    ProjectPackage package(folder.path() / "Demo.qmproj");
    package.createDirectories();
    EXPECT_THROW(RecordingAssets{package}, FileError);

    package.saveManifest(manifestOf({2880, 1800}));
    RecordingAssets assets(package);
    EXPECT_TRUE(assets.cursorLog().isEmpty());
    EXPECT_TRUE(assets.keyEvents().empty());
    EXPECT_TRUE(assets.flags().empty());
    EXPECT_TRUE(assets.cursorCatalog().entries.empty());
    EXPECT_EQ(assets.manifest().source.pixelSize, (Size2{2880, 1800}));

    writeFileAtomically(package.manifestURL(), "{\"formatVersion\": 1}");
    EXPECT_THROW(RecordingAssets{package}, DecodeError);
}

TEST(RecordingAssets, LoadsTheLogsThatExist) {
    TempFolder folder;
    ProjectPackage package(folder.path() / "Demo.qmproj");
    package.createDirectories();
    package.saveManifest(manifestOf({1920, 1080}));
    std::vector<std::uint8_t> bytes;
    CursorLogCodec::encode(CursorEvent{1.0, 0.5f, 0.5f, 0, CursorEvent::Kind::down, 0, 0, 0}, bytes);
    writeFileAtomically(package.cursorLogURL(), std::string(bytes.begin(), bytes.end()));
    KeyEvent key;
    key.t = 2;
    key.key = "s";
    key.mods = {"ctrl"};
    writeFileAtomically(package.keyLogURL(), *KeyLogCodec::encodeLine(key));
    package.saveFlags({3, 1});
    CursorCatalog catalog;
    catalog.entries.push_back({4, "c.png", {1, 1}, {16, 16}, 2, "f"});
    writeFileAtomically(package.cursorCatalogURL(), encodeToText(catalog));

    RecordingAssets assets(package);
    EXPECT_EQ(assets.cursorLog().events.size(), 1u);
    EXPECT_EQ(assets.cursorLog().clicks.size(), 1u);
    EXPECT_EQ(assets.keyEvents().size(), 1u);
    EXPECT_EQ(assets.flags(), (std::vector<double>{1, 3}));
    EXPECT_EQ(assets.cursorCatalog(), catalog);
}

TEST(RecordingAssets, LocatesMediaOnlyByPlainFileNames) {
    TempFolder folder;
    ProjectPackage package(folder.path() / "Demo.qmproj");
    package.createDirectories();
    package.saveManifest(manifestOf({1920, 1080}));
    RecordingAssets assets(package);
    EXPECT_EQ(assets.urlForVideo(std::nullopt), std::nullopt);
    EXPECT_EQ(assets.urlForVideo(assets.manifest().tracks.screen), package.url / "recording" / "screen.mov");
    EXPECT_EQ(assets.urlForAudio(audioTrack("mic.caf")), package.url / "recording" / "mic.caf");
    for (const char* bad : {"../../elsewhere.mov", "/etc/passwd", "", "..", "a/b.mov"}) {
        EXPECT_EQ(assets.urlForVideo(videoTrack(bad)), std::nullopt) << bad;
        EXPECT_EQ(assets.urlForAudio(audioTrack(bad)), std::nullopt) << bad;
    }
}

TEST(RecordingAssets, CameraAndCropAspectsFallBackTo16By9) {
    TempFolder folder;
    ProjectPackage package(folder.path() / "Demo.qmproj");
    package.createDirectories();
    struct Case {
        std::optional<RecordingManifest::VideoTrack> camera;
        bool hasCamera;
        double aspect;
    };
    const Case cases[] = {
        {cameraTrack("cam.mov", 1280, 720), true, 1280.0 / 720.0},
        {cameraTrack("cam.mov", 1280, std::nullopt), true, 16.0 / 9.0},
        {cameraTrack("cam.mov", 1280, 0), true, 16.0 / 9.0},
        {cameraTrack("../cam.mov", 1280, 720), false, 1280.0 / 720.0},
        {std::nullopt, false, 16.0 / 9.0},
    };
    for (const Case& c : cases) {
        package.saveManifest(manifestOf({2880, 1800}, c.camera));
        RecordingAssets assets(package);
        EXPECT_EQ(assets.hasCamera(), c.hasCamera);
        EXPECT_DOUBLE_EQ(assets.cameraAspect(), c.aspect);
    }
    RecordingAssets assets(package);
    EXPECT_DOUBLE_EQ(assets.cropAspect(Rect2::unit), 1.6);
    EXPECT_DOUBLE_EQ(assets.cropAspect({0.25, 0, 0.5, 1}), 0.8);
    EXPECT_DOUBLE_EQ(assets.cropAspect({0, 0, 1, 0}), 16.0 / 9.0);
    package.saveManifest(manifestOf({2880, 0}));
    EXPECT_DOUBLE_EQ(RecordingAssets(package).cropAspect(Rect2::unit), 16.0 / 9.0);
}

}  // namespace
}  // namespace qm
