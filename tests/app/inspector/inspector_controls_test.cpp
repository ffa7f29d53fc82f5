// The inspector's control tables and their rules, without widgets: value texts, the slider
// scale, the wrapping layout, and writes through the document with their undo steps.
#include <gtest/gtest.h>

#include "core/model/clip.hpp"
#include "editor/editor_fixture.hpp"
#include "editor/inspector_controls.hpp"

using namespace qm;
using namespace qm::testing;

namespace {

const ControlSpec& find(const PanelSpec& panel, const std::string& undo, ControlSpec::Kind kind) {
    for (const auto& c : panel)
        if (c.undoName == undo && c.kind == kind) return c;
    throw std::runtime_error("no control " + undo);
}
// A control of a panel that is gone at the end of the statement would dangle.
const ControlSpec& find(PanelSpec&&, const std::string&, ControlSpec::Kind) = delete;

struct Opened {
    EditorTempFolder folder;
    DocumentRig rig;
    EditorDocument* doc = nullptr;
    explicit Opened(PackageSpec spec = {}) {
        doc = &rig.open(writePackage(folder.path(), spec));
        rig.settle();
    }
};

}  // namespace

TEST(InspectorValueText, PanelFormatsShowTheTablesUnits) {
    const PanelSpec frame = panelSpec(InspectorTab::background);
    struct Case {
        std::string undo;
        double value;
        std::string text;
    } cases[] = {
        {"Padding", 0.4, "100%"},        {"Padding", 0.08, "20%"},       {"Rounded Corners", 0.018, "15"},
        {"Rounded Corners", 0.12, "100"}, {"Inset", 0.04, "50"},         {"Gradient Angle", 0.9, "0°"},
        {"Gradient Angle", 135.7, "135°"}, {"Shadow Distance", 0.012, "12"}, {"Background Blur", 0.25, "25%"},
        {"Background Blur", 0.333, "33%"}, {"Background Blur", 1.0, "100%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(find(frame, c.undo, ControlSpec::Kind::slider).format(c.value), c.text) << c.undo << " " << c.value;
    const PanelSpec cursor = panelSpec(InspectorTab::cursor);
    EXPECT_EQ(find(cursor, "Cursor Size", ControlSpec::Kind::slider).format(1.5), "1.5x");
    EXPECT_EQ(find(cursor, "Idle Delay", ControlSpec::Kind::slider).format(2), "2.0 s");
}

TEST(InspectorSliderScale, EndsAreExactAndValuesRoundTrip) {
    const SliderScale padding{0, 0.4, 1000};
    EXPECT_EQ(padding.fromTick(1000), 0.4);
    EXPECT_EQ(padding.fromTick(0), 0.0);
    EXPECT_EQ(padding.toTick(0.08), 200);
    EXPECT_EQ(padding.toTick(5), 1000);    // out of range clamps
    EXPECT_EQ(padding.toTick(-1), 0);
    EXPECT_EQ(padding.toTick(std::nan("")), 0);
    const SliderScale size{0.5, 5, 1000};
    for (double v : {0.5, 1.5, 2.75, 5.0}) EXPECT_NEAR(size.fromTick(size.toTick(v)), v, 0.0045 / 2);
    EXPECT_EQ((SliderScale{1, 1, 1000}.toTick(1)), 0);  // an empty range never divides by zero
}

TEST(InspectorFlowLayout, WrapsOnlyPastTheRightEdge) {
    const auto three = flowLayout({{100, 28}, {100, 28}, {100, 28}}, 300, 6);
    ASSERT_EQ(three.origins.size(), 3u);
    EXPECT_EQ(three.origins[0], (std::pair<double, double>{0, 0}));
    EXPECT_EQ(three.origins[1], (std::pair<double, double>{106, 0}));
    EXPECT_EQ(three.origins[2], (std::pair<double, double>{0, 34}));
    EXPECT_EQ(three.height, 62);

    const auto empty = flowLayout({}, std::nullopt, 6);
    EXPECT_EQ(empty.width, 300);
    EXPECT_EQ(empty.height, 0);

    // Ending exactly at the edge stays on the row; a too-wide item stands alone at the start.
    const auto exact = flowLayout({{147, 28}, {147, 20}, {400, 30}, {10, 10}}, 300, 6);
    EXPECT_EQ(exact.origins[1], (std::pair<double, double>{153, 0}));
    EXPECT_EQ(exact.origins[2], (std::pair<double, double>{0, 34}));
    EXPECT_EQ(exact.origins[3], (std::pair<double, double>{0, 70}));
    EXPECT_EQ(exact.height, 80);
}

TEST(InspectorBinding, ABurstOfOneSettingIsOneStepUntilAPause) {
    Opened o;
    const auto specs = panelSpec(InspectorTab::background);
    const ControlSpec& padding = find(specs, "Padding", ControlSpec::Kind::slider);
    const auto before = o.doc->undoManager().undoCount();
    for (int i = 1; i <= 30; ++i) {
        writeNumber(*o.doc, padding, 0.1 + i * 0.005);
        o.rig.scheduler->advance(0.1);
    }
    EXPECT_EQ(o.doc->undoManager().undoCount(), before + 1);
    EXPECT_EQ(o.doc->undoManager().undoActionName(), "Padding");
    EXPECT_DOUBLE_EQ(o.doc->project().look.padding, 0.25);
    o.rig.scheduler->advance(0.8);
    writeNumber(*o.doc, padding, 0.3);
    EXPECT_EQ(o.doc->undoManager().undoCount(), before + 2);
    o.doc->undo();
    EXPECT_DOUBLE_EQ(o.doc->project().look.padding, 0.25);
}

TEST(InspectorBinding, SharedNamesMergeAndUnchangedValuesRecordNothing) {
    Opened o;
    const PanelSpec frame = panelSpec(InspectorTab::background);
    const auto& start = find(frame, "Gradient", ControlSpec::Kind::color);
    const auto& end = frame[&start - frame.data() + 1];
    ASSERT_EQ(start.title, "Start");
    ASSERT_EQ(end.title, "End");
    const auto before = o.doc->undoManager().undoCount();
    writeColor(*o.doc, start, RGBA{1, 0, 0, 1});
    o.rig.scheduler->advance(0.3);
    writeColor(*o.doc, end, RGBA{0, 0, 1, 1});
    EXPECT_EQ(o.doc->undoManager().undoCount(), before + 1);
    EXPECT_EQ(o.doc->undoManager().undoActionName(), "Gradient");

    // The same value again, or a segment clicked while selected, records nothing.
    o.rig.scheduler->advance(2);
    writeColor(*o.doc, end, RGBA{0, 0, 1, 1});
    writeChoice(*o.doc, find(frame, "Background", ControlSpec::Kind::segmented),
                std::string(toString(o.doc->project().look.background.kind)));
    EXPECT_EQ(o.doc->undoManager().undoCount(), before + 1);

    // The hex field: one keyless step per valid text, nothing for anything else.
    const ControlSpec& hex = find(frame, "Background Color", ControlSpec::Kind::hex);
    EXPECT_TRUE(writeHexColor(*o.doc, hex, "#1a2b3c"));
    EXPECT_EQ(o.doc->undoManager().undoCount(), before + 2);
    EXPECT_EQ(o.doc->undoManager().undoActionName(), "Background Color");
    EXPECT_EQ(o.doc->project().look.background.color.hexString(), "#1A2B3C");
    EXPECT_FALSE(writeHexColor(*o.doc, hex, "#12345"));
    EXPECT_EQ(o.doc->undoManager().undoCount(), before + 2);
    // A keyless step is never merged into by a following binding of the same name.
    writeColor(*o.doc, find(frame, "Background Color", ControlSpec::Kind::color), RGBA{0, 1, 0, 1});
    EXPECT_EQ(o.doc->undoManager().undoCount(), before + 3);
}

TEST(InspectorPanels, RowsShowByTheProjectAndTheRecording) {
    PackageSpec spec;
    spec.camera = false;
    spec.mic = false;
    spec.system = false;
    Opened o(spec);
    auto shownTitles = [&](InspectorTab tab) {
        std::vector<std::string> out;
        const PanelContext c{o.doc->project(), o.doc};
        for (const auto& row : panelSpec(tab))
            if (row.isShown(c)) out.push_back(row.title.empty() ? row.undoName : row.title);
        return out;
    };
    // Without a cursor log, a camera or sound, the panels say so instead of showing controls.
    EXPECT_EQ(shownTitles(InspectorTab::cursor),
              (std::vector<std::string>{
                  "This recording has no cursor data. Imported videos and device recordings don't include it."}));
    EXPECT_EQ(shownTitles(InspectorTab::camera),
              (std::vector<std::string>{
                  "No camera was recorded. Choose a camera in the recording bar to include one next time."}));
    EXPECT_EQ(shownTitles(InspectorTab::audio),
              (std::vector<std::string>{"Volume", "No audio was recorded.", "Background music", "musicMenu"}));

    // The frame panel follows the background kind and the shadow switch.
    const auto frame = shownTitles(InspectorTab::background);
    EXPECT_EQ(std::count(frame.begin(), frame.end(), "Start"), 0);
    const auto specs = panelSpec(InspectorTab::background);
    const ControlSpec& kind = find(specs, "Background", ControlSpec::Kind::segmented);
    writeChoice(*o.doc, kind, "gradient");
    writeFlag(*o.doc, find(specs, "Shadow", ControlSpec::Kind::toggle), false);
    const auto after = shownTitles(InspectorTab::background);
    EXPECT_EQ(std::count(after.begin(), after.end(), "Start"), 1);
    EXPECT_EQ(std::count(after.begin(), after.end(), "Opacity"), 0);
}

TEST(InspectorPublish, ChapterAndThumbnailTimesFollowTheOutputTimeline) {
    Opened o;
    EditorDocument& doc = *o.doc;
    // A first clip from source 10 at speed 1, then one from 20 at speed 2.
    doc.edit("Setup", std::nullopt, [](Project& p) {
        Clip a = p.clips.front();
        a.sourceStart = 10;
        a.sourceEnd = 15;
        Clip b = a;
        b.id = Uuid::random();
        b.sourceStart = 20;
        b.sourceEnd = 30;
        b.speed = 2;
        p.clips = {a, b};
    });
    const Project& p = doc.project();
    struct Case {
        double source;
        std::string text;
    } cases[] = {{12, "0:02"}, {24, "0:07"}, {17, "cut"}, {5, "cut"}};
    for (const Case& c : cases) EXPECT_EQ(chapterTimeText(p, Chapter{Uuid::random(), c.source, "x"}), c.text) << c.source;

    // The playhead at output 7.5 lies 2.5 s into the double-speed clip: source 25.
    useCurrentFrameAsThumbnail(doc, 7.5);
    EXPECT_DOUBLE_EQ(*doc.project().publishing.thumbnailTime, 25);
    EXPECT_EQ(doc.undoManager().undoActionName(), "Thumbnail");
    EXPECT_EQ(thumbnailText(doc.project()), "Thumbnail at 0:07");
    const auto steps = doc.undoManager().undoCount();
    useCurrentFrameAsThumbnail(doc, 7.5);  // the same frame again
    EXPECT_EQ(doc.undoManager().undoCount(), steps);
    doc.edit("Cut", std::nullopt, [](Project& pr) { pr.publishing.thumbnailTime = 17; });
    EXPECT_EQ(thumbnailText(doc.project()), "");
}

TEST(InspectorKeystrokes, TheKeysRowShowsAtOnceAndRecordsTheSettingOnce) {
    Opened o;
    EditorDocument& doc = *o.doc;
    const PanelSpec keys = panelSpec(InspectorTab::keystrokes);
    const ControlSpec& row = find(keys, "Shortcuts Timeline", ControlSpec::Kind::toggle);
    const auto steps = doc.undoManager().undoCount();
    writeFlag(doc, row, true);
    EXPECT_TRUE(doc.visibleTracks().count(ExtraTrack::keystrokes));
    EXPECT_TRUE(doc.project().keystrokes.showTimeline);
    EXPECT_EQ(doc.undoManager().undoCount(), steps + 1);
    EXPECT_EQ(doc.undoManager().undoActionName(), "Shortcuts Timeline");
    // Undo restores the setting, not the row.
    doc.undo();
    EXPECT_FALSE(doc.project().keystrokes.showTimeline);
    EXPECT_TRUE(row.getDocFlag(doc));
    // The row shown by other means while the setting is off: turning it off hides it, no step.
    const auto before = doc.undoManager().undoCount();
    writeFlag(doc, row, false);
    EXPECT_FALSE(doc.visibleTracks().count(ExtraTrack::keystrokes));
    EXPECT_EQ(doc.undoManager().undoCount(), before);
}
