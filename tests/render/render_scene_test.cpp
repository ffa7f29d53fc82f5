// Render scenes: reuse of the motion track across edits that do not move anything,
// cancellation, masks and callouts after cuts, captions and keystrokes, and the camera's
// visibility and face-centre queries.
#include <gtest/gtest.h>

#include "core/package/file_io.hpp"
#include "render/scene_builder.hpp"
#include "support/render_test_support.hpp"
#include "core/package/key_log.hpp"

namespace qm {
namespace {

using testing::audioTrack;
using testing::TempFolder;
using testing::videoTrack;

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        ProjectPackage package(folder.path() / "Demo.qmproj");
        package.createDirectories();
        RecordingManifest::Source source;
        source.pixelSize = {1920, 1080};
        source.pointSize = {960, 540};
        RecordingManifest::Tracks tracks;
        tracks.screen = videoTrack("screen.mov");
        package.saveManifest(RecordingManifest(RecordingManifest::State::finished, 20, source, tracks, {}));
        KeyEvent save;
        save.t = 3;
        save.key = "s";
        save.mods = {"ctrl"};
        KeyEvent copy = save;
        copy.t = 8;
        copy.key = "c";
        writeFileAtomically(package.keyLogURL(), *KeyLogCodec::encodeLine(save) + *KeyLogCodec::encodeLine(copy));
        assets = std::make_shared<RecordingAssets>(package);
        project = Project("Demo", 20);
    }

    std::shared_ptr<const RenderScene> build(const Project& p, const std::shared_ptr<const RenderScene>& previous,
                                             int* cancellationQuestions = nullptr) {
        return SceneBuilder::build(p, assets, previous, {}, {}, [cancellationQuestions] {
            if (cancellationQuestions) ++*cancellationQuestions;
            return false;
        });
    }

    TempFolder folder;
    std::shared_ptr<const RecordingAssets> assets;
    Project project;
};

TEST_F(SceneTest, KeepsTheMotionTrackWhileNothingThatMovesChanges) {
    int questions = 0;
    auto first = build(project, nullptr, &questions);
    ASSERT_TRUE(first);
    EXPECT_GT(questions, 0);
    questions = 0;
    auto again = build(project, first, &questions);
    EXPECT_NE(again, first);
    EXPECT_EQ(again->motion, first->motion);
    EXPECT_EQ(questions, 0);

    Project captioned = project;
    captioned.captions.enabled = true;
    captioned.keystrokes.enabled = true;
    captioned.brand.introEnabled = true;
    EXPECT_EQ(build(captioned, again)->motion, first->motion);

    Project cut = project;
    cut.clips.front().sourceEnd = 15;
    EXPECT_NE(build(cut, first)->motion, first->motion);
    Project cropped = project;
    cropped.look.crop = {0.1, 0.1, 0.8, 0.8};
    auto croppedScene = build(cropped, first);
    EXPECT_NE(croppedScene->motion, first->motion);
    EXPECT_DOUBLE_EQ(croppedScene->cropAspect, 16.0 / 9.0);
}

TEST_F(SceneTest, ACancelledMotionBuildMakesNoScene) {
    EXPECT_EQ(SceneBuilder::build(project, assets, nullptr, {}, {}, [] { return true; }), nullptr);
    // A reused track never asks.
    auto first = build(project, nullptr);
    EXPECT_NE(SceneBuilder::build(project, assets, first, {}, {}, [] { return true; }), nullptr);
}

TEST_F(SceneTest, KeepsEnabledMasksAndCalloutsThatShowAfterTheCuts) {
    // Keep 0–5 s and 10–20 s.
    Clip early, late;
    early.sourceStart = 0;
    early.sourceEnd = 5;
    late.sourceStart = 10;
    late.sourceEnd = 20;
    project.clips = {early, late};
    MaskSegment disabled;
    disabled.start = 1;
    disabled.end = 2;
    disabled.isEnabled = false;
    MaskSegment removed;
    removed.start = 6;
    removed.end = 9;
    MaskSegment first;
    first.start = 4;
    first.end = 11;
    MaskSegment second;
    second.start = 12;
    second.end = 13;
    project.masks = {disabled, first, removed, second};
    CalloutSegment inGap;
    inGap.start = 6;
    inGap.end = 7;
    CalloutSegment shown;
    shown.start = 15;
    shown.end = 16;
    project.callouts = {inGap, shown};

    auto scene = SceneBuilder::makeScene(project, assets, std::make_shared<MotionTrack>(std::vector<MotionSample>{},
                                                                                         std::vector<OutputClick>{}, 15,
                                                                                         std::nullopt),
                                         {}, {});
    ASSERT_EQ(scene->masks.size(), 2u);
    EXPECT_EQ(scene->masks[0].mask.id, first.id);
    EXPECT_EQ(scene->masks[0].span, (TimeRange{4, 6}));
    EXPECT_EQ(scene->masks[1].mask.id, second.id);
    EXPECT_EQ(scene->masks[1].span, (TimeRange{7, 8}));
    ASSERT_EQ(scene->callouts.size(), 1u);
    EXPECT_EQ(scene->callouts[0].span, (TimeRange{10, 11}));
    EXPECT_EQ(scene->mapper.outputDuration(), 15);
}

TEST_F(SceneTest, ShowsCaptionsAndKeystrokesOnlyWhenEnabled) {
    Transcript transcript;
    transcript.words = {{Uuid::random(), "Hello", 1, 1.5, 0.9, false}, {Uuid::random(), "there", 1.6, 2, 0.9, false}};
    project.transcript = transcript;
    auto quiet = build(project, nullptr);
    EXPECT_TRUE(quiet->captions.empty());
    EXPECT_TRUE(quiet->keystrokes.empty());

    project.captions.enabled = true;
    project.keystrokes.enabled = true;
    auto loud = build(project, quiet);
    ASSERT_EQ(loud->captions.size(), 1u);
    EXPECT_EQ(loud->captions[0].text, "Hello there");
    ASSERT_EQ(loud->keystrokes.size(), 2u);

    project.keystrokes.disabledEventIDs = {0};
    auto filtered = build(project, loud);
    ASSERT_EQ(filtered->keystrokes.size(), 1u);
    EXPECT_EQ(filtered->keystrokes[0].sourceTime, 8);
}

TEST(RenderScene, CameraFadesAroundHiddenRanges) {
    RenderScene scene;
    scene.cameraHiddenRanges = {{10, 12}};
    EXPECT_EQ(scene.cameraVisibility(10.15), 1);  // hiding is off
    scene.project.look.camera.hideDuringSilence = true;
    struct Case {
        double t, visibility;
    };
    for (Case c : {Case{9.9, 1}, {10, 1}, {10.15, 0.5}, {10.3, 0}, {11, 0}, {12, 0}, {12.15, 0.5}, {12.3, 1}, {14, 1}}) {
        EXPECT_NEAR(scene.cameraVisibility(c.t), c.visibility, 1e-9) << c.t;
    }
    scene.cameraHiddenRanges = {{10, 10.1}};
    EXPECT_NEAR(scene.cameraVisibility(10.1), 0.74, 0.01);
    EXPECT_NEAR(scene.cameraVisibility(10.2), 0.26, 0.01);
    for (double t = 10; t < 10.5; t += 0.01) EXPECT_GT(scene.cameraVisibility(t), 0.25) << t;
}

TEST(RenderScene, FaceCentreIsEasedBetweenSamples) {
    RenderScene scene;
    scene.faceTrack = {{0, 0.4, 0.5}, {1, 0.6, 0.5}};
    EXPECT_EQ(scene.faceCenter(0.5), std::nullopt);
    scene.project.look.camera.faceTracking = true;
    EXPECT_EQ(scene.faceCenter(-1), (Point2{0.4, 0.5}));
    EXPECT_EQ(scene.faceCenter(2), (Point2{0.6, 0.5}));
    EXPECT_NEAR(scene.faceCenter(0.5)->x, 0.5, 1e-12);
    EXPECT_NEAR(scene.faceCenter(0.25)->x, 0.43125, 1e-12);
    scene.faceTrack.push_back({1, 0.9, 0.9});  // two samples at one time: no division by zero
    scene.faceTrack.push_back({3, 0.9, 0.9});
    EXPECT_TRUE(std::isfinite(scene.faceCenter(1)->x));
    scene.faceTrack.clear();
    EXPECT_EQ(scene.faceCenter(0.5), std::nullopt);
}

TEST(FaceSample, StoresExactlyThreeRequiredKeys) {
    const FaceSample sample{1.5, 0.25, 0.75};
    EXPECT_EQ(encodeJson(sample), Json::parse(R"({"t": 1.5, "x": 0.25, "y": 0.75})"));
    EXPECT_EQ(decodeFromText<std::vector<FaceSample>>(R"([{"t": 1.5, "x": 0.25, "y": 0.75}])"),
              std::vector<FaceSample>{sample});
    EXPECT_THROW(decodeFromText<std::vector<FaceSample>>(R"([{"t": 1, "x": 0, "y": 0}, {"t": 2, "x": 0}])"),
                 DecodeError);
}

}  // namespace
}  // namespace qm
