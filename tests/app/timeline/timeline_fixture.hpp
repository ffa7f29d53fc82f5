#pragma once
// A document over a small generated package and a playback stand-in, for the timeline's
// tests. The sample edit: a 12 s recording kept as clips [0, 5] and [7, 12] with one zoom
// over [1, 3] on a view 1136 points wide, so the output is 10 s at 100 points a second and
// time t lies at x = 124 + 100 t.
#include <gtest/gtest.h>

#include "app/timeline/timeline_controller.hpp"
#include "editor/editor_fixture.hpp"
#include "core/package/key_log.hpp"

namespace qm::testing {

class FakeTransport : public TimelineTransport {
public:
    double time = 0;
    bool playing = false;
    std::vector<double> seeks;
    double currentTime() const override { return time; }
    bool isPlaying() const override { return playing; }
    void seek(double t) override {
        seeks.push_back(t);
        time = t;
    }
};

inline Clip clipOf(double start, double end, double speed = 1) {
    Clip c;
    c.sourceStart = start;
    c.sourceEnd = end;
    c.speed = speed;
    return c;
}

inline KeyEvent shortcutAt(double t, const std::string& key) {
    KeyEvent k;
    k.t = t;
    k.key = key;
    k.mods = {"cmd"};
    return k;
}

struct TimelineRig {
    EditorTempFolder folder;
    DocumentRig rig;
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    std::unique_ptr<TimelineController> timeline;
    Uuid zoomID;

    // The sample edit, changed by `adjust` before it is saved.
    explicit TimelineRig(const std::function<void(Project&, PackageSpec&)>& adjust = {}) {
        PackageSpec package;
        package.duration = 12;
        package.keys = {shortcutAt(8.0, "s"), shortcutAt(10.0, "z")};
        Project project("Sample", 12);
        project.clips = {clipOf(0, 5), clipOf(7, 12)};
        ZoomSegment zoom;
        zoom.start = 1;
        zoom.end = 3;
        zoom.mode = ZoomMode::manual;
        zoomID = zoom.id;
        project.zooms = {zoom};
        if (adjust) adjust(project, package);
        package.project = project;
        rig.open(writePackage(folder.path(), package));
        timeline = std::make_unique<TimelineController>(rig.doc, transport);
        timeline->layout(1136, 300);
    }
    EditorDocument& doc() { return *rig.doc; }
    const Project& project() { return rig.doc->project(); }
    std::string undoName() { return rig.doc->undoManager().undoActionName().value_or(""); }
    std::size_t undoCount() { return rig.doc->undoManager().undoCount(); }
    // Press, drag through the given x positions at the press's height, release.
    void drag(TimelinePoint from, std::vector<double> xs, TimelineModifiers modifiers = {}) {
        timeline->mouseDown(from, modifiers, 1);
        for (double x : xs) timeline->mouseDragged({x, from.y}, modifiers);
        timeline->mouseUp();
    }
};

}  // namespace qm::testing
