// The timeline commands and tidy-up actions of the editor document.
#include <gtest/gtest.h>

#include <cstdlib>

#include "editor_fixture.hpp"
#include "core/editing/dead_time.hpp"

namespace qm {
namespace {

using namespace qm::testing;

class DocumentCommands : public ::testing::Test {
protected:
    EditorDocument& open(PackageSpec spec = {}) {
        auto& d = rig.open(writePackage(folder.path(), spec));
        rig.settle();
        return d;
    }
    EditorTempFolder folder;
    DocumentRig rig;
};

TEST_F(DocumentCommands, AWaylandTakeWithoutClicksSaysWhyNoZoomsWereMade) {
    struct Case {
        const char* backend;
        bool clicked;
        bool explained;
    };
    const Case cases[] = {{"portal", false, true}, {"portal", true, false}, {"x11", false, false}};
    const char* before = std::getenv("QM_CAPTURE");
    const std::string saved = before ? before : "";
    for (const Case& c : cases) {
        ::setenv("QM_CAPTURE", c.backend, 1);
        PackageSpec spec;
        spec.name = std::string("Take ") + c.backend + (c.clicked ? " clicked" : "");
        if (c.clicked) spec.cursor = {clickAt(2, 0.5f, 0.5f)};
        rig.settings->zooms = true;
        const auto notice = open(spec).notice();
        EXPECT_EQ(notice.has_value() && notice->find("on Wayland") != std::string::npos, c.explained)
            << c.backend << (c.clicked ? " with a click" : "");
    }
    if (before)
        ::setenv("QM_CAPTURE", saved.c_str(), 1);
    else
        ::unsetenv("QM_CAPTURE");
}

TEST_F(DocumentCommands, AddingAZoomWhereOneIsShowsTheNoticeAndChangesNothing) {
    auto& doc = open();
    doc.addZoom(ZoomStyle::classic, 10.0);
    ASSERT_EQ(doc.selection().kind, Selection::Kind::zoom);
    const Selection selected = doc.selection();
    EXPECT_EQ(doc.undoManager().undoActionName(), "Add Zoom");
    const Project before = doc.project();
    doc.addZoom(ZoomStyle::lens, 10.5);
    EXPECT_EQ(doc.project(), before);
    EXPECT_EQ(doc.undoManager().undoCount(), 1u);
    EXPECT_EQ(doc.selection(), selected);
    EXPECT_EQ(doc.notice(), "There's no room for a zoom here. Zooms can't overlap.");
    rig.preview->currentTime = 20;
    doc.addZoom(ZoomStyle::lens);  // at the playhead
    EXPECT_EQ(doc.undoManager().undoActionName(), "Add Lens");
    EXPECT_NEAR(doc.project().zooms.back().start, 20, 1e-9);
}

TEST_F(DocumentCommands, MasksAndLayoutsShowTheirTrackWhetherOrNotOneFits) {
    auto& doc = open();
    rig.preview->currentTime = 25;
    doc.addMask(MaskKind::highlight, 5.0);  // the given time wins over the playhead
    EXPECT_EQ(doc.undoManager().undoActionName(), "Add Highlight");
    EXPECT_NEAR(doc.project().masks.front().start, 5, 1e-9);
    doc.toggleTrack(ExtraTrack::masks);
    doc.addMask(MaskKind::blur, 5.5);
    EXPECT_TRUE(doc.visibleTracks().count(ExtraTrack::masks));
    EXPECT_EQ(doc.notice(), "Masks and highlights can't overlap in time.");
    EXPECT_EQ(doc.undoManager().undoCount(), 1u);

    doc.addLayout(5.0);
    doc.setNotice(std::nullopt);
    doc.setVisibleTracks({});
    doc.addLayout(5.5);
    EXPECT_TRUE(doc.visibleTracks().count(ExtraTrack::layouts));
    EXPECT_EQ(doc.notice(), std::nullopt);
    EXPECT_EQ(doc.undoManager().undoCount(), 2u);
}

TEST_F(DocumentCommands, DeletingTheSelection) {
    auto& doc = open();
    doc.setSelection(Selection::typing(0));
    doc.deleteSelection();
    EXPECT_EQ(doc.selection(), Selection::typing(0));
    doc.setSelection(Selection::clip(doc.project().clips.front().id));
    doc.deleteSelection();  // the only clip stays
    EXPECT_EQ(doc.selection(), Selection::none());
    EXPECT_FALSE(doc.undoManager().canUndo());
    doc.addMask(MaskKind::solid, 3.0);
    doc.deleteSelection();
    EXPECT_TRUE(doc.project().masks.empty());
    EXPECT_EQ(doc.undoManager().undoActionName(), "Remove Mask");
    EXPECT_EQ(doc.selection(), Selection::none());
}

TEST_F(DocumentCommands, RegeneratingZoomsThatComeOutTheSameMakesNoStep) {
    PackageSpec spec;
    spec.cursor = {clickAt(4, 0.2f, 0.2f), clickAt(14, 0.7f, 0.7f)};
    auto& doc = open(spec);
    doc.edit("Clear", std::nullopt, [](Project& p) { p.zooms.clear(); });
    doc.regenerateZooms();
    EXPECT_EQ(doc.undoManager().undoActionName(), "Regenerate Zooms");
    EXPECT_FALSE(doc.project().zooms.empty());

    // Without clicks nothing is planned, and an empty plan over no zooms is no change.
    EditorTempFolder other;
    DocumentRig rig2;
    auto& plain = rig2.open(writePackage(other.path(), {}));
    ASSERT_TRUE(plain.project().zooms.empty());
    plain.regenerateZooms();
    EXPECT_FALSE(plain.undoManager().canUndo());
}

TEST_F(DocumentCommands, SpeedingUpAllTypingIsOneStep) {
    PackageSpec spec;
    for (double start : {2.0, 10.0, 20.0}) addTyping(spec.keys, start, 3.0);
    auto& doc = open(spec);
    doc.speedUpAllTyping(3);  // nothing yet: check the detector found three stretches
    ASSERT_EQ(doc.typingSuggestions().size(), 3u);
    const double before = 30;
    EXPECT_EQ(doc.undoManager().undoCount(), 1u);
    EXPECT_EQ(doc.undoManager().undoActionName(), "Speed Up All Typing");
    EXPECT_LT(doc.project().outputDuration(), before - 5);
    doc.undo();
    EXPECT_DOUBLE_EQ(doc.project().outputDuration(), before);
}

TEST_F(DocumentCommands, ApplyingAPresetKeepsTheCrop) {
    auto& doc = open();
    doc.edit("Crop", std::nullopt, [](Project& p) { p.look.crop = Rect2{0.1, 0.1, 0.5, 0.5}; });
    Preset preset;
    preset.name = "Bold";
    preset.look.padding = 0.3;
    preset.look.aspect = AspectMode::vertical;
    preset.look.crop = Rect2{0, 0, 1, 1};
    doc.applyPreset(preset);
    EXPECT_EQ(doc.project().look.crop, (Rect2{0.1, 0.1, 0.5, 0.5}));
    EXPECT_EQ(doc.project().look.padding, 0.3);
    EXPECT_EQ(doc.project().look.aspect, AspectMode::vertical);
    EXPECT_EQ(doc.undoManager().undoActionName(), "Apply Preset \u201CBold\u201D");
}

TEST_F(DocumentCommands, InterfaceStateIsPublishedWithoutTouchingTheProject) {
    auto& doc = open();
    std::vector<EditorDocument::Field> heard;
    doc.observe([&](EditorDocument::Field f) { heard.push_back(f); });
    doc.setFlag(EditorDocument::Flag::showCrop, true);
    doc.setFlag(EditorDocument::Flag::cutMode, true);
    doc.setInspectorTab(InspectorTab::captions);
    doc.setSelection(Selection::typing(2));
    using F = EditorDocument::Field;
    EXPECT_EQ(heard, (std::vector<F>{F::sheets, F::cutMode, F::inspectorTab, F::selection}));
    EXPECT_TRUE(doc.showCrop());
    EXPECT_EQ(toString(doc.inspectorTab()), "captions");
    EXPECT_EQ(fromString<InspectorTab>("publish"), InspectorTab::publish);
    EXPECT_EQ(fromString<InspectorTab>("Publish"), std::nullopt);
    EXPECT_FALSE(doc.undoManager().canUndo());
    EXPECT_FALSE(doc.isDirty());
}

TEST_F(DocumentCommands, TogglingATrackTwiceTouchesNothingElse) {
    auto& doc = open();
    const auto tracks = doc.visibleTracks();
    doc.toggleTrack(ExtraTrack::callouts);
    EXPECT_TRUE(doc.visibleTracks().count(ExtraTrack::callouts));
    doc.toggleTrack(ExtraTrack::callouts);
    EXPECT_EQ(doc.visibleTracks(), tracks);
    EXPECT_FALSE(doc.undoManager().canUndo());
    EXPECT_FALSE(doc.isDirty());
}

// ---- Tidy-up ------------------------------------------------------------------------------------

TEST_F(DocumentCommands, TighteningReportsTheTimeSaved) {
    auto& doc = open();
    doc.tighten({{5, 11}, {15, 21}}, TightenMode::cut());
    EXPECT_EQ(doc.notice(), "Saved 0:12. Undo with Ctrl+Z.");
    EXPECT_EQ(doc.undoManager().undoActionName(), "Cut Dead Time");
    doc.tighten({{1, 1.78}}, TightenMode::cut());
    EXPECT_EQ(doc.notice(), "Saved 0.8 s. Undo with Ctrl+Z.") << "a saving under a second in tenths";
    doc.tighten({{40, 50}}, TightenMode::speedUp(4));  // outside the recording: nothing changes
    EXPECT_EQ(doc.notice(), "Saved 0 s. Undo with Ctrl+Z.");
    EXPECT_EQ(doc.undoManager().undoCount(), 2u);
    doc.setNotice(std::nullopt);
    doc.tighten({}, TightenMode::cut());
    EXPECT_EQ(doc.notice(), std::nullopt);
}

TEST_F(DocumentCommands, DeadTimeIsFoundPerClipAtNormalSpeedOnly) {
    auto& doc = open();
    // Nothing happens in the whole recording: one idle stretch over two clips.
    rig.preview->currentTime = 15;
    doc.splitAtPlayhead();
    auto pieces = doc.deadTimeRanges({}, 1.5, 0.4);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_NEAR(pieces[0].end, 15, 1e-9);
    EXPECT_NEAR(pieces[1].start, 15, 1e-9);
    doc.edit("Speed", std::nullopt, [](Project& p) { p.setSpeedAll(2); });
    EXPECT_TRUE(doc.deadTimeRanges({}, 1.5, 0.4).empty());
}

TEST_F(DocumentCommands, ACalloutGoesOnTheLatestClickNearItsTime) {
    PackageSpec spec;
    spec.cursor = {clickAt(8, 0.1f, 0.2f), clickAt(9, 0.3f, 0.4f), clickAt(20.2f, 0.7f, 0.8f)};
    auto& doc = open(spec);
    struct Case {
        double at;
        Point2 point;
    };
    for (const Case c : {Case{10, {0.3, 0.4}}, Case{20, {0.7, 0.8}}, Case{14, {0.5, 0.45}}}) {
        doc.addCallout(CalloutKind::label, c.at);
        ASSERT_EQ(doc.selection().kind, Selection::Kind::callout) << c.at;
        const auto& callouts = doc.project().callouts;
        auto it =
            std::find_if(callouts.begin(), callouts.end(), [&](const auto& x) { return x.id == doc.selection().id; });
        ASSERT_NE(it, callouts.end());
        EXPECT_NEAR(it->point.x, c.point.x, 1e-6) << c.at;
        EXPECT_NEAR(it->point.y, c.point.y, 1e-6) << c.at;
        doc.deleteSelection();
    }
    doc.addCallout(CalloutKind::badge, 10);
    EXPECT_EQ(doc.undoManager().undoActionName(), "Add Step badge");
    doc.addCallout(CalloutKind::badge, 10.2);
    EXPECT_EQ(doc.notice(), "There's no room for a callout here. Callouts can't overlap.");
}

TEST_F(DocumentCommands, NumberingEveryClick) {
    PackageSpec none;
    auto& empty = open(none);
    empty.numberEveryClick();
    EXPECT_EQ(empty.notice(), "This recording has no clicks to number.");

    EditorTempFolder other;
    PackageSpec spec;
    spec.name = "Clicks";
    spec.cursor = {clickAt(3, 0.2f, 0.2f), clickAt(8, 0.5f, 0.5f), clickAt(13, 0.6f, 0.3f)};
    DocumentRig rig2;
    auto& doc = rig2.open(writePackage(other.path(), spec));
    doc.numberEveryClick();
    EXPECT_EQ(doc.notice(), "Added 3 step badges. Undo with Ctrl+Z.");
    EXPECT_TRUE(doc.visibleTracks().count(ExtraTrack::callouts));
    doc.numberEveryClick();  // the badges are made afresh; the count stays
    EXPECT_EQ(doc.notice(), "Added 3 step badges. Undo with Ctrl+Z.");
}

TEST_F(DocumentCommands, FramingZoomsNeedsTheClickedControls) {
    auto& doc = open();
    doc.frameZoomsToClickedControls();
    EXPECT_EQ(
        doc.notice(),
        "This recording didn't note the controls you clicked. Turn it on in Settings \u203A Recording, then record "
        "again.");
}

TEST_F(DocumentCommands, DirectCursorPathsAlreadyOnMakeNoStep) {
    auto& doc = open();
    doc.setDirectCursorPaths(true);
    EXPECT_EQ(doc.undoManager().undoActionName(), "Direct Cursor Paths");
    doc.setDirectCursorPaths(true);
    EXPECT_EQ(doc.undoManager().undoCount(), 1u);
}

TEST_F(DocumentCommands, TheRetakeIsUndoneOnlyAfterGoBack) {
    auto& doc = open();
    rig.dialogs->askAnswer = 1;  // Cancel
    doc.undoLastRetake();
    EXPECT_TRUE(rig.coordinator->calls.empty());
    rig.dialogs->askAnswer = 0;
    doc.undoLastRetake();
    EXPECT_EQ(rig.coordinator->calls, (std::vector<std::string>{"undoRetake Demo.qmproj"}));
}

class FakeActivity : public ScreenActivityFinder {
public:
    int runs = 0;
    bool fail = false;
    CancelFlag cancel;
    std::vector<TimeRange> activeRanges(const std::filesystem::path&, double, double rate, double threshold,
                                        const ProgressFn&, const CancelFlag& flag) override {
        ++runs;
        cancel = flag;
        EXPECT_EQ(rate, 4.0);
        EXPECT_EQ(threshold, 0.0035);
        if (fail) throw std::runtime_error("no");
        return {{1, 2}};
    }
};

TEST_F(DocumentCommands, ScreenActivityIsAnalysedOnceAndAFailureIsCachedEmpty) {
    for (bool fail : {false, true}) {
        DocumentRig r;
        EditorTempFolder f;
        auto finder = std::make_shared<FakeActivity>();
        finder->fail = fail;
        r.analyses.screenActivity = finder;
        auto& doc = r.open(writePackage(f.path(), {}));
        std::vector<std::vector<TimeRange>> results;
        for (int i = 0; i < 2; ++i) {
            doc.analyzeScreenActivity([&](std::vector<TimeRange> ranges) { results.push_back(ranges); });
            r.settle();
        }
        EXPECT_EQ(finder->runs, 1);
        const std::vector<TimeRange> expected = fail ? std::vector<TimeRange>{} : std::vector<TimeRange>{{1, 2}};
        EXPECT_EQ(results, (std::vector<std::vector<TimeRange>>{expected, expected}));
    }
}

TEST_F(DocumentCommands, AClosedSheetStopsTheScreenActivityRunAndKeepsNothing) {
    DocumentRig r;
    EditorTempFolder f;
    auto finder = std::make_shared<FakeActivity>();
    r.analyses.screenActivity = finder;
    auto& doc = r.open(writePackage(f.path(), {}));
    int answers = 0;
    doc.analyzeScreenActivity([&](std::vector<TimeRange>) { ++answers; });
    doc.cancelScreenActivity();
    r.settle();
    ASSERT_TRUE(finder->cancel);
    EXPECT_TRUE(*finder->cancel) << "the run sees its stop";
    EXPECT_EQ(answers, 0);
    EXPECT_FALSE(doc.screenActivity()) << "nothing cached from a stopped run";
    doc.analyzeScreenActivity([&](std::vector<TimeRange>) { ++answers; });
    r.settle();
    EXPECT_FALSE(*finder->cancel) << "the next run starts afresh";
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(doc.screenActivity(), (std::vector<TimeRange>{{1, 2}}));
}

}  // namespace
}  // namespace qm
