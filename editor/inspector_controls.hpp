#pragma once
// The inspector's panels as tables of control descriptions. Each row says what a control
// shows, what it reads and writes in the project, its range, value text, reset value, undo
// name and when it shows; one builder in app/inspector turns the rows into widgets. The
// rules live here so they are tested without a display.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/model/geometry.hpp"
#include "core/model/project.hpp"
#include "editor/editor_types.hpp"

namespace qm {

class EditorDocument;

// ---- Value texts --------------------------------------------------------------------------
// printf-style formatting of one double ("%.0f%%", "%.1fx", "%.2g").
std::string formatNumber(const char* format, double value);
// The slider row's default label: the value times 100 with "%.0f%%".
std::string percentText(double value);
// A whole number of degrees, truncated toward zero, and "°".
std::string degreesText(double value);

// ---- Sliders ------------------------------------------------------------------------------
// Qt sliders hold integers: a real range is spread over `ticks` steps.
struct SliderScale {
    double lower = 0;
    double upper = 1;
    int ticks = 1000;
    int toTick(double value) const;
    double fromTick(int tick) const;
};

// ---- Wrapping layout ----------------------------------------------------------------------
struct FlowPlacement {
    std::vector<std::pair<double, double>> origins;  // top-leading corner of each item
    double width = 0;                                // the full line width
    double height = 0;
};
// Items of the given sizes (width, height) in rows of at most `width` (300 when absent),
// breaking a row only when the next item would pass the right edge.
FlowPlacement flowLayout(const std::vector<std::pair<double, double>>& sizes, std::optional<double> width,
                         double spacing);

// ---- Control descriptions -----------------------------------------------------------------
// What a condition or a value is computed from: the project and the document around it.
struct PanelContext {
    const Project& project;
    const EditorDocument* document = nullptr;
};

struct ControlSpec {
    enum class Kind { section, toggle, slider, segmented, color, hex, note, label, text, button, custom };
    // custom: a row the view builds by name ("musicMenu", "imageRow", "logoRow", "wallpaperGrid",
    // "gradientGrid", "cameraTiles", "chapterList", ...), kept in `title`.
    Kind kind = Kind::label;
    std::string title;
    std::optional<std::string> subtitle;
    std::string undoName;  // the action name and the coalescing key of the binding

    // Bound value: exactly one pair is set, matching the kind.
    std::function<bool(const Project&)> getFlag;
    std::function<void(Project&, bool)> setFlag;
    std::function<double(const Project&)> getNumber;
    std::function<void(Project&, double)> setNumber;
    std::function<std::string(const Project&)> getChoice;  // segmented: the stored string
    std::function<void(Project&, const std::string&)> setChoice;
    std::function<std::string(const Project&)> getText;  // text: a line field
    std::function<void(Project&, const std::string&)> setText;
    std::function<RGBA(const Project&)> getColor;
    std::function<void(Project&, const RGBA&)> setColor;

    double lower = 0, upper = 1;                          // slider range
    std::function<std::string(double)> format = percentText;  // slider value text
    std::optional<double> reset;                          // double click on the title
    std::vector<std::pair<std::string, std::string>> options;  // segmented: stored value, label

    // A section's subtitle computed from the document (e.g. a count); absent: `subtitle`.
    std::function<std::string(const PanelContext&)> subtitleText;
    // A button's one-shot action.
    std::function<void(EditorDocument&)> action;

    // A switch whose value lives in the document rather than the project (the keys row).
    std::function<bool(const EditorDocument&)> getDocFlag;
    std::function<void(EditorDocument&, bool)> setDocFlag;

    std::string placeholder;  // text: shown in an empty field (absent: the title)
    bool advanced = false;    // shown only while the panel's "Advanced" disclosure is open

    std::function<bool(const PanelContext&)> shown;    // absent: always
    std::function<bool(const PanelContext&)> enabled;  // absent: always

    bool isShown(const PanelContext& c) const { return !shown || shown(c); }
    bool isEnabled(const PanelContext& c) const { return !enabled || enabled(c); }
};

using PanelSpec = std::vector<ControlSpec>;

struct TabInfo {
    InspectorTab tab;
    std::string shortLabel;
    std::string title;
};
const std::vector<TabInfo>& inspectorTabs();
const TabInfo& tabInfo(InspectorTab tab);

// The gradient presets of the background panel, the first being the default gradient.
const std::vector<GradientSpec>& gradientPresets();
// The caption languages offered besides "Automatic", as locale identifiers.
const std::vector<std::string>& captionLanguages();
// "Thumbnail at 0:12" for a thumbnail time that survives the cuts; empty otherwise.
std::string thumbnailText(const Project& project);
// A chapter's time on the output timeline ("1:05", "1:02:05"), or "cut".
std::string chapterTimeText(const Project& project, const Chapter& chapter);
// The section of the keys row: shows or hides the row at once and records the setting as
// one "Shortcuts Timeline" step.
void setKeysRow(EditorDocument& doc, bool on);
// Sets the thumbnail to the playhead's source frame ("Thumbnail").
void useCurrentFrameAsThumbnail(EditorDocument& doc, double playhead);

// The subtitle of the "Typing" section for n typing passages.
std::string typingSectionSubtitle(std::size_t n);

// The panel of one tab as control rows; an empty list for a tab whose panel holds none.
PanelSpec panelSpec(InspectorTab tab);

// ---- Writing through the document ---------------------------------------------------------
// The project binding: writes one value under the row's undo name as action and key.
void writeFlag(EditorDocument& doc, const ControlSpec& spec, bool value);
void writeNumber(EditorDocument& doc, const ControlSpec& spec, double value);
void writeChoice(EditorDocument& doc, const ControlSpec& spec, const std::string& value);
void writeColor(EditorDocument& doc, const ControlSpec& spec, const RGBA& value);
void writeText(EditorDocument& doc, const ControlSpec& spec, const std::string& value);
// The hex field: six or eight hex digits set the colour as one step without a key; any
// other text changes nothing. True when an edit was made.
bool writeHexColor(EditorDocument& doc, const ControlSpec& spec, const std::string& text);

}  // namespace qm
