#pragma once
// Everything the timeline does with a pointer, without a widget: which clip, row or segment
// lies under a point, where a dragged time snaps, which pointer shape shows, what a press,
// drag, release, wheel step or pinch does to the document, and the context menu's entries.
// The widget feeds it view coordinates (y from the top) and draws from its answers.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/timeline/timeline_geometry.hpp"
#include "core/editing/keystroke_filter.hpp"
#include "core/model/project.hpp"
#include "core/motion/timeline_mapper.hpp"
#include "editor/editor_document.hpp"

namespace qm {

// The editor's playback as the timeline sees it. The host hands one in; without it the
// timeline reads the document's preview and cannot seek.
class TimelineTransport {
public:
    virtual ~TimelineTransport() = default;
    virtual double currentTime() const = 0;  // output seconds
    virtual bool isPlaying() const = 0;
    virtual void seek(double t) = 0;
};

// A transport made of three calls, for hosts whose player is not a TimelineTransport:
// `TimelineTransportCalls{[&p] { return p.currentTime(); }, [&p] { return p.isPlaying(); },
// [&p](double t) { p.seek(t); }}`. A missing call reads 0 / not playing / does nothing.
class TimelineTransportCalls : public TimelineTransport {
public:
    TimelineTransportCalls(std::function<double()> time, std::function<bool()> playing, std::function<void(double)> seek)
        : time_(std::move(time)), playing_(std::move(playing)), seek_(std::move(seek)) {}
    double currentTime() const override { return time_ ? time_() : 0; }
    bool isPlaying() const override { return playing_ && playing_(); }
    void seek(double t) override {
        if (seek_) seek_(t);
    }

private:
    std::function<double()> time_;
    std::function<bool()> playing_;
    std::function<void(double)> seek_;
};

enum class SegmentKind { zoom, layout, mask, callout };

struct TimelinePoint {
    double x = 0, y = 0;
};

// Alt stands for the option key, Ctrl for the command key.
struct TimelineModifiers {
    bool option = false;
    bool command = false;
};

enum class TimelineCursor { arrow, crosshair, resizeLeftRight, openHand, closedHand };

struct SegmentHit {
    Uuid id;
    TimeRange span;  // output seconds
};

struct TimelineMenuItem {
    std::string title;
    bool marked = false;
    bool enabled = true;
    bool separator = false;
    std::function<void()> action = {};
    std::vector<TimelineMenuItem> submenu = {};

    static TimelineMenuItem line() {
        TimelineMenuItem item;
        item.separator = true;
        return item;
    }
};

class TimelineController {
public:
    struct Drag {
        enum class Kind { none, trim, move, resize, scrub };
        Kind kind = Kind::none;
        SegmentKind segment = SegmentKind::zoom;
        Uuid id;
        Project::ClipEdge edge = Project::ClipEdge::start;
        Clip original;
        double outputStart = 0;
        double grab = 0;  // move: pointer time minus the item's start; trim: the time pressed
        std::string name;
    };

    TimelineController(std::weak_ptr<EditorDocument> document, std::shared_ptr<TimelineTransport> transport);

    // ---- View state -------------------------------------------------------------------------
    TimelineGeometry geometry;
    std::optional<TimelinePoint> hover;
    bool optionHeld = false;
    Drag drag;

    std::shared_ptr<EditorDocument> document() const { return document_.lock(); }
    // Sets the view size and the laid-out duration from the document's project.
    void layout(double width, double height);
    // Refreshes the laid-out duration from the project and clamps the scroll.
    void sync();
    double playheadTime() const;
    bool isPlaying() const;
    PlayheadPlacement placePlayhead();

    // ---- Display data -----------------------------------------------------------------------
    TimelineMapper mapper() const;
    std::vector<TimelineRow> rows() const;
    std::vector<DisplayedKeystroke> keystrokeChips() const;
    std::vector<std::pair<ZoomSegment, TimeRange>> outputZooms(const TimelineMapper& mapper) const;
    // Flags as output seconds paired with their source seconds; flags in removed time left out.
    std::vector<std::pair<double, double>> outputFlags(const TimelineMapper& mapper) const;

    // ---- Hit testing ------------------------------------------------------------------------
    std::optional<std::size_t> clipIndex(TimelinePoint p) const;
    std::optional<std::pair<SegmentKind, TimelineRect>> rowKind(TimelinePoint p) const;
    std::optional<SegmentHit> segmentHit(SegmentKind kind, double x) const;
    double snapTime(double t, const std::optional<Uuid>& excluding, bool commandHeld) const;
    TimelineCursor cursor() const;
    // True when the cut indicator shows over the clip row at the hover point.
    bool showsCutIndicator() const;

    // ---- Gestures ---------------------------------------------------------------------------
    void mouseMoved(TimelinePoint p, TimelineModifiers modifiers);
    void mouseExited();
    void mouseDown(TimelinePoint p, TimelineModifiers modifiers, int clickCount);
    // True when the view must be redrawn.
    bool mouseDragged(TimelinePoint p, TimelineModifiers modifiers);
    void mouseUp();
    // Wheel deltas in points (precise) or lines (not precise).
    void scrollWheel(TimelinePoint p, double deltaX, double deltaY, bool precise, TimelineModifiers modifiers);
    void magnify(TimelinePoint p, double magnification);
    // The zoom requests of the editor window: an absolute level, a factor, or fit.
    void zoomToLevel(double level);
    void zoomByFactor(double factor);
    void zoomToFit();

    // ---- Context menu -----------------------------------------------------------------------
    // The entries for the item under `p` (selecting a clip or segment there); empty: no menu.
    std::vector<TimelineMenuItem> contextMenu(TimelinePoint p);

private:
    void setZoomAtPlayhead(double level);
    std::weak_ptr<EditorDocument> document_;
    std::shared_ptr<TimelineTransport> transport_;
};

std::string segmentKindTitle(SegmentKind kind);

}  // namespace qm
