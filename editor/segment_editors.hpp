#pragma once
// The rules of the inspector's segment editors (clip, zoom, layout, typing and mask): the
// texts they show, how their sliders map to stored values, and the edits their controls make
// through the document. The widgets in app/inspector only lay these out.
#include <optional>
#include <string>
#include <vector>

#include "core/editing/typing_detector.hpp"
#include "core/model/camera_layout.hpp"
#include "core/model/clip.hpp"
#include "core/model/geometry.hpp"
#include "core/model/project.hpp"
#include "core/model/segments.hpp"
#include "core/model/uuid.hpp"
#include "core/package/cursor_log.hpp"

namespace qm {

class EditorDocument;

namespace SegmentEditors {

// ---- Shared by every editor ------------------------------------------------------------------
// The header detail: the output span of a source range ("0:04.50 – 0:07.25"), or "On removed
// footage" when no clip shows any of it.
std::string spanText(const Project& project, double start, double end);
// The header's close control: back to the settings panels.
void close(EditorDocument& doc);
// Where the playhead goes when an editor opens: half a second into the segment's output span
// (its middle when shorter than a second); absent when the playhead is already inside or the
// segment lies on removed footage.
std::optional<double> seekTarget(const Project& project, double start, double end, double playhead);
// The source time of the still frame an editor shows: half a second into the segment, or its
// middle when it is shorter than a second.
double frameTime(double start, double end);
// Moves the document's preview to an output time (a no-op for a preview that cannot seek).
void seekPreview(EditorDocument& doc, double t);

// ---- Clip ------------------------------------------------------------------------------------
const std::vector<double>& speedPresets();   // 1, 1.2, … 8
const std::vector<double>& volumePresets();  // 0, 0.5, 1, 1.5, 2
std::string speedChipLabel(double speed);    // "2x", "1.2x"
std::string volumeChipLabel(double volume);  // "Mute", "150%"
// The Custom slider's value on a 0.05 grid, rounded half away from zero (2.437 → 2.45).
double roundedSpeed(double value);
const Clip* findClip(const Project& project, const Uuid& id);
// A chip (no coalescing) or the Custom slider (one step per drag, keyed by the clip).
void setClipSpeed(EditorDocument& doc, const Uuid& id, double speed, bool fromSlider);
void applySpeedToAll(EditorDocument& doc, double speed);
void setClipVolume(EditorDocument& doc, const Uuid& id, double volume);
enum class ClipFlag { hideCursor, smoothCursor, directCursor };
void setClipFlag(EditorDocument& doc, const Uuid& id, ClipFlag flag, bool on);

// ---- Zoom ------------------------------------------------------------------------------------
const ZoomSegment* findZoom(const Project& project, const Uuid& id);
// The share of the frame a classic zoom keeps in view: 1 / max(0.01, level).
double areaFraction(double level);
// The level stored for an area fraction: 1/f on a 0.05 grid (0.3 → 3.35).
double levelForFraction(double fraction);
// "50% of frame · 2.0×" for 0.5.
std::string areaLabel(double fraction);
constexpr double minimumFraction = 1 / 6.0;
constexpr double maximumFraction = 1 / 1.1;
// One keyed write of a zoom field ("<name>-<id>"); `coalesce` false makes it its own step.
void updateZoom(EditorDocument& doc, const Uuid& id, const std::string& name, bool coalesce,
                const std::function<void(ZoomSegment&)>& change);
// The "Zoom area" slider and the area's size on the frame ("zoom-size-<id>").
void setZoomFraction(EditorDocument& doc, const Uuid& id, double fraction);
// Gives every zoom of the same style this zoom's level and lens size, leaving the others'
// user-edited flags as they were.
void applyZoomSizeToAll(EditorDocument& doc, const Uuid& id);
// True when a recorded click falls inside the zoom (start ≤ t < end).
bool zoomHasClicks(const ZoomSegment& zoom, const std::vector<ClickEvent>& clicks);
// The AI note row: "Placed by AI" or "Placed by AI: <note>".
std::string aiNoteText(const ZoomSegment& zoom);

// ---- Layout and typing -----------------------------------------------------------------------
const LayoutSegment* findLayout(const Project& project, const Uuid& id);
std::string layoutLabel(CameraLayout layout);
void setLayout(EditorDocument& doc, const Uuid& id, CameraLayout layout);
void setSplitShare(EditorDocument& doc, const Uuid& id, double share);
// "4.2 s of typing at about 6 keys a second."
std::string typingSubtitle(const TypingSuggestion& suggestion);

// ---- Mask ------------------------------------------------------------------------------------
const MaskSegment* findMask(const Project& project, const Uuid& id);
// The subtitle of the Type section.
std::string maskTypeSubtitle(const MaskSegment& mask);
// "Covers 1 area that moves with the content." / "Covers 3 areas that move with the content."
std::string movingAreasSubtitle(std::size_t regions);
// "1 position", "4 positions".
std::string positionsText(std::size_t keyframes);
// A slider value in thousandths ("20" for 0.02).
std::string thousandthsText(double value);
// One keyed write of a mask field ("<name>-<id>").
void updateMask(EditorDocument& doc, const Uuid& id, const std::string& name,
                const std::function<void(MaskSegment&)>& change);
// The bounding box of every keyframe of every region; absent when there is none.
std::optional<Rect2> regionsBounds(const MaskSegment& mask);
// Replaces the moving areas by one fixed area over all of them ("Fixed Mask Area").
void useFixedArea(EditorDocument& doc, const Uuid& id);

}  // namespace SegmentEditors
}  // namespace qm
