#pragma once
// The small value types of the editor's state: what is selected on the timeline, the
// inspector's tabs and the optional timeline rows.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/model/json_coding.hpp"
#include "core/model/uuid.hpp"

namespace qm {

struct Selection {
    enum class Kind { clip, zoom, layout, mask, callout, typing, none };

    Kind kind = Kind::none;
    Uuid id{};               // clip, zoom, layout, mask, callout
    std::int64_t index = 0;  // typing: position in the typing suggestions

    static Selection none() { return {}; }
    static Selection clip(Uuid id) { return {Kind::clip, id, 0}; }
    static Selection zoom(Uuid id) { return {Kind::zoom, id, 0}; }
    static Selection layout(Uuid id) { return {Kind::layout, id, 0}; }
    static Selection mask(Uuid id) { return {Kind::mask, id, 0}; }
    static Selection callout(Uuid id) { return {Kind::callout, id, 0}; }
    static Selection typing(std::int64_t index) { return {Kind::typing, {}, index}; }

    // Same case with equal payloads.
    friend bool operator==(const Selection& a, const Selection& b) {
        if (a.kind != b.kind) return false;
        if (a.kind == Kind::none) return true;
        if (a.kind == Kind::typing) return a.index == b.index;
        return a.id == b.id;
    }
};

enum class InspectorTab { background, cursor, camera, captions, audio, keystrokes, animation, brand, publish };

template <>
struct EnumStrings<InspectorTab> {
    static constexpr std::array<std::pair<InspectorTab, std::string_view>, 9> names{{
        {InspectorTab::background, "background"},
        {InspectorTab::cursor, "cursor"},
        {InspectorTab::camera, "camera"},
        {InspectorTab::captions, "captions"},
        {InspectorTab::audio, "audio"},
        {InspectorTab::keystrokes, "keystrokes"},
        {InspectorTab::animation, "animation"},
        {InspectorTab::brand, "brand"},
        {InspectorTab::publish, "publish"},
    }};
};

enum class ExtraTrack { layouts, masks, callouts, keystrokes };

template <>
struct EnumStrings<ExtraTrack> {
    static constexpr std::array<std::pair<ExtraTrack, std::string_view>, 4> names{{
        {ExtraTrack::layouts, "layouts"},
        {ExtraTrack::masks, "masks"},
        {ExtraTrack::callouts, "callouts"},
        {ExtraTrack::keystrokes, "keystrokes"},
    }};
};

}  // namespace qm
