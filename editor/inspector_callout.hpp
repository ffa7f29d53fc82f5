#pragma once
// The rules of the callout editor, kept apart from its widgets: the kinds it offers, the
// header's time text, where the preview goes when it opens, and its edits. Bound controls
// (number, text, point, box, colour) coalesce under a key that names the callout, so quick
// changes of one control on one callout make one undo step; one-shot actions (kind, brand
// colour switch, enable, renumber) are steps of their own.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/model/callout.hpp"
#include "core/model/project.hpp"

namespace qm {

class EditorDocument;

namespace CalloutEditing {

struct KindInfo {
    CalloutKind kind;
    std::string headerTitle;  // "Step badge"
    std::string choiceTitle;  // "Step"
};
const std::vector<KindInfo>& kinds();
const KindInfo& kindInfo(CalloutKind kind);

// The first callout with `id`, or null.
const CalloutSegment* find(const Project& project, const Uuid& id);

// "0:01.50 – 0:04.50" over the output timeline, or "On removed footage".
std::string timeText(const Project& project, const CalloutSegment& callout);
// Where the preview goes when the editor opens on `callout` with the playhead at `playhead`
// (output seconds): half a second in, or the middle of a shorter callout; none when the
// playhead already lies inside it or nothing of it survives the cuts.
std::optional<double> openingSeek(const Project& project, const CalloutSegment& callout, double playhead);
// The source time of the still frame shown while aiming.
double frameTime(const CalloutSegment& callout);

// Bound controls.
void setNumber(EditorDocument& doc, const Uuid& id, std::int64_t number);
void setText(EditorDocument& doc, const Uuid& id, const std::string& text);
void setPoint(EditorDocument& doc, const Uuid& id, Point2 point);
void setRect(EditorDocument& doc, const Uuid& id, Rect2 rect);
void setColor(EditorDocument& doc, const Uuid& id, RGBA color);
// One-shot actions.
void setKind(EditorDocument& doc, const Uuid& id, CalloutKind kind);
void setFollowsBrand(EditorDocument& doc, const Uuid& id, bool followsBrand);
void toggleEnabled(EditorDocument& doc, const Uuid& id);
// Numbers the step badges 1, 2, 3 … in list order; other kinds keep their numbers.
void renumberSteps(EditorDocument& doc);

// Still-frame requests: each carries the token of the callout it was made for, and a result
// is used only while its token is still the newest.
class FrameRequests {
public:
    std::uint64_t next() { return ++current_; }
    bool isCurrent(std::uint64_t token) const { return token == current_; }
    void cancel() { ++current_; }

private:
    std::uint64_t current_ = 0;
};

}  // namespace CalloutEditing
}  // namespace qm
