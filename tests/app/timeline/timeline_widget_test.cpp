// The painted timeline: its colours at fixed places, the playhead as a child widget that
// moves without the rows, drags that end when the widget goes away, and pictures of the
// sample project's timeline with every row filled, saved under test-output/ to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>

#include "support/wait.hpp"
#include "app/timeline/timeline_widget.hpp"
#include "editor/qt_editor_services.hpp"
#include "editor/still_preview.hpp"
#include "generated/sample_project.hpp"
#include "timeline_fixture.hpp"

namespace qm {
namespace {

using namespace qm::testing;

std::filesystem::path outputFolder() {
    const auto out = std::filesystem::path(QM_TEST_OUTPUT_DIR) / "timeline";
    std::filesystem::create_directories(out);
    return out;
}

QImage save(QWidget& widget, const std::string& name) {
    const QImage image = widget.grab().toImage();
    EXPECT_TRUE(image.save(QString::fromStdString((outputFolder() / name).string())));
    return image;
}

// How many pixels of the rectangle differ between two pictures of the same widget.
int changedPixels(const QImage& a, const QImage& b, const QRect& area) {
    int changed = 0;
    const double scale = a.devicePixelRatio();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            changed += a.pixel(int(x * scale), int(y * scale)) != b.pixel(int(x * scale), int(y * scale));
    return changed;
}

QColor pixel(const QImage& image, int x, int y) {
    const double scale = image.devicePixelRatio();
    return image.pixelColor(int(x * scale), int(y * scale));
}

void expectColor(const QImage& image, int x, int y, QColor expected) {
    const QColor c = pixel(image, x, y);
    EXPECT_NEAR(c.red(), expected.red(), 2) << x << "," << y;
    EXPECT_NEAR(c.green(), expected.green(), 2) << x << "," << y;
    EXPECT_NEAR(c.blue(), expected.blue(), 2) << x << "," << y;
}

void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

TEST(TimelineWidget, PaintsTheHeaderBodyAndGapMarkerColours) {
    TimelineRig t;
    TimelineWidget widget(t.rig.doc, t.transport);
    widget.resize(1136, 300);
    widget.show();
    settle();
    const QImage image = widget.grab().toImage();
    expectColor(image, 5, 5, {22, 23, 26});       // the header column
    expectColor(image, 900, 34, {15, 16, 18});    // the body between ruler and clip row
    expectColor(image, 624, 33, {255, 90, 78});   // the removed gap's marker
    expectColor(image, 600, 15, {22, 23, 26});    // the ruler band
    save(widget, "sample-edit.png");
}

TEST(TimelineWidget, PlayheadIsAChildThatFollowsTheTransport) {
    TimelineRig t;
    TimelineWidget widget(t.rig.doc, t.transport);
    widget.resize(1136, 300);
    widget.show();
    settle();
    t.transport->time = 6.5;
    widget.updatePlayhead();
    EXPECT_EQ(widget.playhead()->text(), "0:06.50");
    EXPECT_NEAR(widget.playhead()->geometry().center().x(), 774, 1.5);
    EXPECT_TRUE(widget.playhead()->isVisible());
    t.transport->time = 0;
    widget.controller().geometry.scrollX = 0;
    widget.zoomToLevel(1);
    widget.controller().geometry.scrollX = 100;  // time 0 under the header column
    widget.updatePlayhead();
    EXPECT_FALSE(widget.playhead()->isVisible());
}

TEST(TimelineWidget, AHostPassesItsPlayerAsThreeCalls) {
    TimelineRig t;
    double now = 2;
    std::vector<double> seeks;
    TimelineWidget widget(t.rig.doc,
                          std::make_shared<TimelineTransportCalls>([&] { return now; }, [] { return false; },
                                                                   [&](double s) { seeks.push_back(s); }),
                          nullptr);
    widget.resize(1136, 300);
    widget.show();
    settle();
    widget.updatePlayhead();
    EXPECT_EQ(widget.playhead()->text(), "0:02.00");
    widget.controller().mouseDown({524, 280}, {}, 1);
    EXPECT_EQ(seeks, std::vector<double>{4.0});
}

void sendMouse(QWidget& w, QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, p, w.mapToGlobal(p), button, buttons, modifiers);
    QApplication::sendEvent(&w, &event);
}

TEST(TimelineWidget, RealMouseAndWheelEventsReachTheGestures) {
    TimelineRig t;
    TimelineWidget widget(t.rig.doc, t.transport);
    widget.resize(1136, 300);
    widget.show();
    settle();
    // Press on the zoom's body, drag it one second later, release: one step.
    sendMouse(widget, QEvent::MouseButtonPress, {324, 130}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(widget.cursor().shape(), Qt::ClosedHandCursor);
    sendMouse(widget, QEvent::MouseMove, {374, 130}, Qt::NoButton, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseMove, {424, 130}, Qt::NoButton, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, {424, 130}, Qt::LeftButton, Qt::NoButton);
    EXPECT_NEAR(t.project().zooms[0].start, 2, 1e-9);
    EXPECT_EQ(t.undoCount(), 1u);
    EXPECT_EQ(t.undoName(), "Move Zoom");

    // Hovering a clip edge shows the resize cursor; Alt-clicking a clip cuts it.
    sendMouse(widget, QEvent::MouseMove, {619, 80}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(widget.cursor().shape(), Qt::SizeHorCursor);
    sendMouse(widget, QEvent::MouseButtonPress, {374, 80}, Qt::LeftButton, Qt::LeftButton, Qt::AltModifier);
    sendMouse(widget, QEvent::MouseButtonRelease, {374, 80}, Qt::LeftButton, Qt::NoButton, Qt::AltModifier);
    EXPECT_EQ(t.project().clips.size(), 3u);
    EXPECT_EQ(t.undoName(), "Cut");

    // A right click opens no edit by itself; a secondary-button press starts no gesture.
    sendMouse(widget, QEvent::MouseButtonPress, {324, 130}, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(widget.controller().drag.kind, TimelineController::Drag::Kind::none);
    sendMouse(widget, QEvent::MouseButtonRelease, {324, 130}, Qt::RightButton, Qt::NoButton);

    // Ctrl with a wheel notch zooms in around the pointer; a plain notch scrolls 8 points.
    QWheelEvent zoom({624, 130}, widget.mapToGlobal(QPointF(624, 130)), {}, {0, 120}, Qt::NoButton, Qt::ControlModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &zoom);
    EXPECT_NEAR(widget.controller().geometry.zoomLevel, 0.032, 1e-12);
    EXPECT_NEAR(widget.controller().geometry.x(5), 624, 1e-6);
    const double scroll = widget.controller().geometry.scrollX;
    QWheelEvent step({624, 130}, widget.mapToGlobal(QPointF(624, 130)), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &step);
    EXPECT_NEAR(widget.controller().geometry.scrollX, scroll + 8, 1e-9);
}

TEST(TimelineWidget, HidingEndsADragAsOneStep) {
    TimelineRig t;
    TimelineWidget widget(t.rig.doc, t.transport);
    widget.resize(1136, 300);
    widget.show();
    settle();
    auto& tl = widget.controller();
    tl.mouseDown({324, 130}, {}, 1);
    tl.mouseDragged({424, 130}, {});
    widget.hide();
    EXPECT_EQ(tl.drag.kind, TimelineController::Drag::Kind::none);
    EXPECT_EQ(t.undoName(), "Move Zoom");
    EXPECT_FALSE(t.doc().isDragging());
}

TEST(TimelineWidget, ContextMenuBecomesAQtMenuWithMarks) {
    TimelineRig t([](Project& p, PackageSpec&) { p.clips[0].speed = 1.5; });
    TimelineWidget widget(t.rig.doc, t.transport);
    widget.resize(1136, 300);
    std::unique_ptr<QMenu> menu(widget.buildContextMenu({200, 80}, nullptr));
    ASSERT_TRUE(menu);
    QMenu* speed = menu->actions().at(0)->menu();
    ASSERT_TRUE(speed);
    QStringList checked;
    for (QAction* a : speed->actions())
        if (a->isChecked()) checked << a->text();
    EXPECT_EQ(checked, QStringList{QString::fromUtf8("1.5×")});
    EXPECT_FALSE(widget.buildContextMenu({800, 154}, nullptr));
}

TEST(TimelineWidget, SymbolsKnowTheirNamesAndAreCached) {
    TimelineSymbolCache cache;
    EXPECT_FALSE(cache.symbol("film", 11, Qt::white).isNull());
    EXPECT_FALSE(cache.symbol("7.circle.fill", 10, Qt::white).isNull());
    EXPECT_TRUE(cache.symbol("-1.circle.fill", 10, Qt::white).isNull());
    EXPECT_TRUE(cache.symbol("no.such.symbol", 10, Qt::white).isNull());
    cache.symbol("film", 11, Qt::white);
    EXPECT_EQ(cache.size(), 2u);  // unknown names are not kept
}

using qm::test::waitFor;

// The sample project with every row filled, as a person editing it would see it.
TEST(TimelineWidget, SampleProjectWithEveryRowFilled) {
    EditorTempFolder folder;
    DemoProjectOptions options;
    options.duration = 14.0;
    options.width = 480;
    options.height = 300;
    options.fps = 10;
    const ProjectPackage package = DemoProjectFactory::create(folder.path() / "Sample.qmproj", options);
    auto env = qtEditorEnvironment(std::make_shared<MemoryEditorSettings>());
    env.makePreview = [](std::shared_ptr<const RecordingAssets> assets) { return std::make_unique<StillPreview>(assets); };
    std::shared_ptr<EditorDocument> doc = EditorDocument::open(package, env);
    // Opening fills the filmstrip too: each run ends by publishing the whole strip. Both are
    // done before the pictures, which are compared with each other.
    int wholeStrips = 0;
    const std::size_t stripLength = EditorDocument::filmstripTimes(package.loadManifest().duration).size();
    doc->observe([&](EditorDocument::Field field) {
        if (field == EditorDocument::Field::thumbnails && doc->thumbnails().size() == stripLength) ++wholeStrips;
    });
    bool filmstrip = false;
    doc->loadThumbnails([&] { filmstrip = true; });
    ASSERT_TRUE(waitFor([&] { return filmstrip && wholeStrips >= 2 && !doc->waveform().empty(); }));

    doc->edit("Fill", std::nullopt, [](Project& p) {
        p.clips.clear();
        Clip a;
        a.sourceStart = 0;
        a.sourceEnd = 5.5;
        Clip b;
        b.sourceStart = 6.5;
        b.sourceEnd = 11;
        b.speed = 1.5;
        b.hideCursor = true;
        Clip c;
        c.sourceStart = 11;
        c.sourceEnd = 14;
        c.volume = 0.5;
        c.smoothCursor = false;
        p.clips = {a, b, c};
        auto zoom = [](double s, double e, ZoomStyle style, ZoomOrigin origin, ZoomMode mode, double level) {
            ZoomSegment z;
            z.start = s;
            z.end = e;
            z.style = style;
            z.origin = origin;
            z.mode = mode;
            z.level = level;
            return z;
        };
        p.zooms = {zoom(0.6, 2.6, ZoomStyle::classic, ZoomOrigin::manual, ZoomMode::manual, 2),
                   zoom(3.2, 5.0, ZoomStyle::lens, ZoomOrigin::clicks, ZoomMode::automatic, 1.25),
                   zoom(7.0, 9.5, ZoomStyle::classic, ZoomOrigin::ai, ZoomMode::manual, 2.5),
                   zoom(11.5, 13, ZoomStyle::classic, ZoomOrigin::clicks, ZoomMode::automatic, 1.8)};
        LayoutSegment l1;
        l1.start = 0.5;
        l1.end = 4;
        LayoutSegment l2;
        l2.start = 8;
        l2.end = 12;
        l2.layout = CameraLayout::split;
        p.layouts = {l1, l2};
        MaskSegment blur;
        blur.start = 1;
        blur.end = 3.5;
        MaskSegment highlight;
        highlight.start = 7;
        highlight.end = 9;
        highlight.kind = MaskKind::highlight;
        MaskSegment secret;
        secret.start = 11.2;
        secret.end = 13.6;
        secret.isAutoRedaction = true;
        secret.regions = {MaskRegion({}, std::string("API key"))};
        p.masks = {blur, highlight, secret};
        CalloutSegment badge;
        badge.start = 1.5;
        badge.end = 4;
        badge.number = 1;
        CalloutSegment label;
        label.start = 7.2;
        label.end = 10;
        label.kind = CalloutKind::label;
        label.text = "Open settings";
        CalloutSegment arrow;
        arrow.start = 11.5;
        arrow.end = 13;
        arrow.kind = CalloutKind::arrow;
        arrow.isEnabled = false;
        p.callouts = {badge, label, arrow};
    });
    doc->setVisibleTracks({ExtraTrack::layouts, ExtraTrack::masks, ExtraTrack::callouts, ExtraTrack::keystrokes});
    doc->setSelection(Selection::clip(doc->project().clips[0].id));

    auto transport = std::make_shared<FakeTransport>();
    transport->time = 3.2;
    TimelineWidget widget(doc, transport);
    widget.resize(1136, 340);
    widget.show();
    settle();
    widget.updatePlayhead();
    EXPECT_GE(widget.controller().rows().size(), 3u);
    EXPECT_FALSE(widget.controller().keystrokeChips().empty());
    const QImage allRows = save(widget, "sample-all-rows.png");

    // Pointer over an empty place of the zoom row: the dashed ghost of a new zoom, there and
    // nowhere else.
    const double ghostX = widget.controller().geometry.x(7.7);
    widget.controller().mouseMoved({ghostX, 130}, {});
    widget.update();
    settle();
    const QImage ghost = save(widget, "sample-zoom-ghost.png");
    EXPECT_GT(changedPixels(allRows, ghost, QRect(int(ghostX) - 8, 115, 16, 30)), 50) << "no ghost under the pointer";
    EXPECT_EQ(changedPixels(allRows, ghost, QRect(0, 0, 1136, 105)), 0) << "the clip row and ruler stay as they were";

    // Alt over the clip row: the cut indicator; the zoom selected.
    doc->setSelection(Selection::zoom(doc->project().zooms[1].id));
    widget.controller().mouseMoved({widget.controller().geometry.x(2.2), 80}, {.option = true});
    widget.update();
    settle();
    EXPECT_TRUE(widget.controller().showsCutIndicator());
    const QImage cut = save(widget, "sample-cut-indicator.png");
    const int cutX = int(widget.controller().geometry.x(2.2));
    EXPECT_GT(changedPixels(ghost, cut, QRect(cutX - 2, 40, 5, 60)), 20) << "no cut line over the clip";

    // Zoomed in at the playhead, scrolled: the playhead stays in view, the seconds spread.
    widget.controller().mouseExited();
    const double wholeScale = widget.controller().geometry.pointsPerSecond();
    widget.zoomToLevel(0.55);
    settle();
    save(widget, "sample-zoomed.png");
    const TimelineGeometry& zoomed = widget.controller().geometry;
    EXPECT_DOUBLE_EQ(zoomed.zoomLevel, 0.55);
    EXPECT_GT(zoomed.pointsPerSecond(), wholeScale * 4);
    EXPECT_GT(zoomed.scrollX, 0.0) << "scrolled to the playhead";
    EXPECT_GE(zoomed.x(3.2), TimelineGeometry::timeZeroX);
    EXPECT_LE(zoomed.x(3.2), zoomed.width);

    // While the AI places zooms the zoom row shows only its banner: its zooms are gone from it.
    widget.zoomToFit();
    settle();
    const QImage fitted = widget.grab().toImage();
    doc->setAIStatus("Finding the moments worth zooming…");
    widget.update();
    settle();
    const QImage banner = save(widget, "sample-ai-banner.png");
    const int zoomX = int(widget.controller().geometry.x(1.6));
    EXPECT_GT(changedPixels(fitted, banner, QRect(zoomX - 10, 115, 20, 30)), 50) << "the zoom still shows";
    EXPECT_EQ(changedPixels(fitted, banner, QRect(0, 0, 1136, 105)), 0) << "the rows above stay as they were";
}

}  // namespace
}  // namespace qm
