#include "editor/inspector_callout.hpp"

#include <algorithm>

#include "core/motion/timeline_mapper.hpp"
#include "editor/editor_document.hpp"

namespace qm::CalloutEditing {

const std::vector<KindInfo>& kinds() {
    static const std::vector<KindInfo> list{
        {CalloutKind::badge, "Step badge", "Step"},
        {CalloutKind::label, "Label", "Label"},
        {CalloutKind::box, "Box", "Box"},
        {CalloutKind::arrow, "Arrow", "Arrow"},
    };
    return list;
}

const KindInfo& kindInfo(CalloutKind kind) {
    for (const KindInfo& info : kinds())
        if (info.kind == kind) return info;
    return kinds().front();
}

const CalloutSegment* find(const Project& project, const Uuid& id) {
    for (const CalloutSegment& c : project.callouts)
        if (c.id == id) return &c;
    return nullptr;
}

std::string timeText(const Project& project, const CalloutSegment& callout) {
    const auto span = TimelineMapper(project.clips).outputSpanForSource(callout.range());
    if (!span) return "On removed footage";
    return formatTime(span->start, true) + " \u2013 " + formatTime(span->end, true);
}

std::optional<double> openingSeek(const Project& project, const CalloutSegment& callout, double playhead) {
    const auto span = TimelineMapper(project.clips).outputSpanForSource(callout.range());
    if (!span) return std::nullopt;
    if (playhead >= span->start && playhead < span->end) return std::nullopt;
    return span->start + std::min((span->end - span->start) * 0.5, 0.5);
}

double frameTime(const CalloutSegment& callout) {
    return callout.start + std::min((callout.end - callout.start) * 0.5, 0.5);
}

namespace {

std::string key(const std::string& prefix, const Uuid& id) { return prefix + id.toString(); }

void change(EditorDocument& doc, const std::string& name, const std::optional<std::string>& coalesce, const Uuid& id,
            const std::function<void(CalloutSegment&)>& body) {
    if (!find(doc.project(), id)) return;
    doc.edit(name, coalesce, [&](Project& p) { p.updateCallout(id, body); });
}

}  // namespace

void setNumber(EditorDocument& doc, const Uuid& id, std::int64_t number) {
    change(doc, "Step Number", key("num-", id), id, [&](CalloutSegment& c) { c.number = std::max<std::int64_t>(number, 1); });
}
void setText(EditorDocument& doc, const Uuid& id, const std::string& text) {
    change(doc, "Callout Text", key("Callout Text-", id), id, [&](CalloutSegment& c) { c.text = text; });
}
void setPoint(EditorDocument& doc, const Uuid& id, Point2 point) {
    change(doc, "Callout Position", key("Callout Position-", id), id, [&](CalloutSegment& c) { c.point = point; });
}
void setRect(EditorDocument& doc, const Uuid& id, Rect2 rect) {
    change(doc, "Callout Area", key("Callout Area-", id), id, [&](CalloutSegment& c) { c.rect = rect; });
}
void setColor(EditorDocument& doc, const Uuid& id, RGBA color) {
    change(doc, "Callout Colour", key("col-", id), id, [&](CalloutSegment& c) { c.color = color; });
}
void setKind(EditorDocument& doc, const Uuid& id, CalloutKind kind) {
    change(doc, "Callout Type", std::nullopt, id, [&](CalloutSegment& c) { c.kind = kind; });
}
void setFollowsBrand(EditorDocument& doc, const Uuid& id, bool followsBrand) {
    const RGBA brand = doc.project().brand.color;
    change(doc, "Callout Colour", std::nullopt, id, [&](CalloutSegment& c) {
        if (followsBrand)
            c.color.reset();
        else
            c.color = brand;
    });
}
void toggleEnabled(EditorDocument& doc, const Uuid& id) {
    change(doc, "Toggle Callout", std::nullopt, id, [](CalloutSegment& c) { c.isEnabled = !c.isEnabled; });
}
void renumberSteps(EditorDocument& doc) {
    doc.edit("Renumber Steps", std::nullopt, [](Project& p) {
        std::int64_t n = 1;
        for (CalloutSegment& c : p.callouts)
            if (c.kind == CalloutKind::badge) c.number = n++;
    });
}

}  // namespace qm::CalloutEditing
