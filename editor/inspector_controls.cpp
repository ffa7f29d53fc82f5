#include "editor/inspector_controls.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/model/json_coding.hpp"
#include "editor/editor_document.hpp"

namespace qm {

std::string formatNumber(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string percentText(double value) { return formatNumber("%.0f%%", value * 100); }

std::string degreesText(double value) { return std::to_string(static_cast<long long>(std::trunc(value))) + "°"; }

int SliderScale::toTick(double value) const {
    if (!(upper > lower) || !std::isfinite(value)) return 0;
    const double f = std::clamp((value - lower) / (upper - lower), 0.0, 1.0);
    return static_cast<int>(std::lround(f * ticks));
}

double SliderScale::fromTick(int tick) const {
    if (tick <= 0) return lower;
    if (tick >= ticks) return upper;  // the ends exactly, never one rounding off
    return lower + (upper - lower) * tick / ticks;
}

FlowPlacement flowLayout(const std::vector<std::pair<double, double>>& sizes, std::optional<double> width,
                         double spacing) {
    FlowPlacement out;
    out.width = width.value_or(300);
    double x = 0, y = 0, h = 0;
    for (const auto& [w, s] : sizes) {
        if (x > 0 && x + w > out.width) {
            y += h + spacing;
            x = 0;
            h = 0;
        }
        out.origins.emplace_back(x, y);
        x += w + spacing;
        h = std::max(h, s);
    }
    out.height = sizes.empty() ? 0 : y + h;
    return out;
}

// ---- Tabs ---------------------------------------------------------------------------------

const std::vector<TabInfo>& inspectorTabs() {
    static const std::vector<TabInfo> tabs{
        {InspectorTab::background, "Frame", "Frame & background"},
        {InspectorTab::cursor, "Cursor", "Cursor"},
        {InspectorTab::camera, "Camera", "Camera"},
        {InspectorTab::captions, "Captions", "Captions"},
        {InspectorTab::audio, "Audio", "Audio"},
        {InspectorTab::keystrokes, "Keys", "Keyboard shortcuts"},
        {InspectorTab::animation, "Motion", "Motion"},
        {InspectorTab::brand, "Brand", "Brand"},
        {InspectorTab::publish, "Publish", "Chapters & publishing"},
    };
    return tabs;
}

const TabInfo& tabInfo(InspectorTab tab) {
    for (const auto& info : inspectorTabs())
        if (info.tab == tab) return info;
    return inspectorTabs().front();
}

// ---- Row makers ---------------------------------------------------------------------------

namespace {

using K = ControlSpec::Kind;
using When = std::function<bool(const PanelContext&)>;

ControlSpec section(std::string title, std::optional<std::string> subtitle = std::nullopt, When shown = {}) {
    ControlSpec c;
    c.kind = K::section;
    c.title = std::move(title);
    c.subtitle = std::move(subtitle);
    c.shown = std::move(shown);
    return c;
}

ControlSpec note(std::string text, When shown = {}) {
    ControlSpec c;
    c.kind = K::note;
    c.title = std::move(text);
    c.shown = std::move(shown);
    return c;
}

template <class Field>
ControlSpec toggle(std::string title, std::optional<std::string> subtitle, std::string undo, Field field,
                   When shown = {}) {
    ControlSpec c;
    c.kind = K::toggle;
    c.title = std::move(title);
    c.subtitle = std::move(subtitle);
    c.undoName = std::move(undo);
    c.getFlag = [field](const Project& p) { return field(const_cast<Project&>(p)); };
    c.setFlag = [field](Project& p, bool v) { field(p) = v; };
    c.shown = std::move(shown);
    return c;
}

template <class Field>
ControlSpec slider(std::string title, std::string undo, Field field, double lower, double upper,
                   std::function<std::string(double)> format, std::optional<double> reset, When shown = {}) {
    ControlSpec c;
    c.kind = K::slider;
    c.title = std::move(title);
    c.undoName = std::move(undo);
    c.getNumber = [field](const Project& p) { return field(const_cast<Project&>(p)); };
    c.setNumber = [field](Project& p, double v) { field(p) = v; };
    c.lower = lower;
    c.upper = upper;
    c.format = std::move(format);
    c.reset = reset;
    c.shown = std::move(shown);
    return c;
}

template <class E, class Field>
ControlSpec segmented(std::string undo, Field field, std::vector<std::pair<E, std::string>> options,
                      When shown = {}) {
    ControlSpec c;
    c.kind = K::segmented;
    c.undoName = std::move(undo);
    for (auto& [value, label] : options) c.options.emplace_back(std::string(toString(value)), label);
    c.getChoice = [field](const Project& p) { return std::string(toString(field(const_cast<Project&>(p)))); };
    c.setChoice = [field](Project& p, const std::string& s) {
        if (auto v = fromString<E>(s)) field(p) = *v;
    };
    c.shown = std::move(shown);
    return c;
}

template <class Field>
ControlSpec color(std::string title, std::string undo, Field field, When shown = {}) {
    ControlSpec c;
    c.kind = K::color;
    c.title = std::move(title);
    c.undoName = std::move(undo);
    c.getColor = [field](const Project& p) { return field(const_cast<Project&>(p)); };
    c.setColor = [field](Project& p, const RGBA& v) { field(p) = v; };
    c.shown = std::move(shown);
    return c;
}

std::function<std::string(double)> scaled(const char* format, double factor) {
    return [format, factor](double v) { return formatNumber(format, v * factor); };
}

#define FIELD(path) [](Project& p) -> auto& { return p.path; }

const RecordingManifest::Tracks* tracks(const PanelContext& c) {
    return c.document ? &c.document->assets().manifest().tracks : nullptr;
}

PanelSpec backgroundPanel() {
    auto kindIs = [](BackgroundKind k) {
        return When([k](const PanelContext& c) { return c.project.look.background.kind == k; });
    };
    PanelSpec s;
    s.push_back(section("Background"));
    s.push_back(segmented<BackgroundKind>("Background", FIELD(look.background.kind),
                                          {{BackgroundKind::wallpaper, "Wallpaper"},
                                           {BackgroundKind::gradient, "Gradient"},
                                           {BackgroundKind::color, "Color"},
                                           {BackgroundKind::image, "Image"}}));
    s.push_back(color("Start", "Gradient", FIELD(look.background.gradient.start), kindIs(BackgroundKind::gradient)));
    s.push_back(color("End", "Gradient", FIELD(look.background.gradient.end), kindIs(BackgroundKind::gradient)));
    s.push_back(slider("Angle", "Gradient Angle", FIELD(look.background.gradient.angle), 0, 360, degreesText,
                       std::nullopt, kindIs(BackgroundKind::gradient)));
    s.push_back(color("Color", "Background Color", FIELD(look.background.color), kindIs(BackgroundKind::color)));
    ControlSpec hex = color("Hex", "Background Color", FIELD(look.background.color), kindIs(BackgroundKind::color));
    hex.kind = K::hex;
    s.push_back(hex);
    s.push_back(slider("Blur", "Background Blur", FIELD(look.background.blur), 0, 1, percentText, 0.0));
    s.push_back(section("Frame"));
    s.push_back(slider("Padding", "Padding", FIELD(look.padding), 0, 0.4, scaled("%.0f%%", 250), 0.08));
    s.push_back(slider("Rounded corners", "Rounded Corners", FIELD(look.cornerRadius), 0, 0.12,
                       scaled("%.0f", 100 / 0.12), 0.018));
    s.push_back(slider("Inset", "Inset", FIELD(look.inset), 0, 0.08, scaled("%.0f", 100 / 0.08), 0.0));
    s.push_back(color("Inset color", "Inset Color", FIELD(look.insetColor),
                      [](const PanelContext& c) { return c.project.look.inset > 0; }));
    s.push_back(section("Shadow"));
    s.push_back(toggle("Shadow", std::nullopt, "Shadow", FIELD(look.shadow.enabled)));
    When shadowOn = [](const PanelContext& c) { return c.project.look.shadow.enabled; };
    s.push_back(slider("Angle", "Shadow Angle", FIELD(look.shadow.angle), 0, 360, degreesText, 90.0, shadowOn));
    s.push_back(slider("Distance", "Shadow Distance", FIELD(look.shadow.distance), 0, 0.1, scaled("%.0f", 1000),
                       0.012, shadowOn));
    s.push_back(slider("Softness", "Shadow Softness", FIELD(look.shadow.softness), 0, 0.15, scaled("%.0f", 1000),
                       0.035, shadowOn));
    s.push_back(slider("Opacity", "Shadow Opacity", FIELD(look.shadow.opacity), 0, 1, percentText, 0.45, shadowOn));
    return s;
}

PanelSpec cursorPanel() {
    const When noData = [](const PanelContext& c) {
        return c.document && c.document->assets().cursorLog().isEmpty();
    };
    const When visible = [noData](const PanelContext& c) { return !noData(c) && !c.project.look.cursor.hidden; };
    auto and_ = [visible](std::function<bool(const CursorSettings&)> f) {
        return When([visible, f](const PanelContext& c) { return visible(c) && f(c.project.look.cursor); });
    };
    const When hasData = [noData](const PanelContext& c) { return !noData(c); };
    PanelSpec s;
    s.push_back(note("This recording has no cursor data. Imported videos and device recordings don't include it.",
                     noData));
    s.push_back(section("Cursor", std::nullopt, hasData));
    s.push_back(toggle("Hide cursor", "Removes the cursor from the whole video.", "Hide Cursor",
                       FIELD(look.cursor.hidden), hasData));
    s.push_back(slider("Cursor size", "Cursor Size", FIELD(look.cursor.size), 0.5, 5, scaled("%.1fx", 1), 1.5, visible));
    s.push_back(segmented<CursorType>("Cursor Type", FIELD(look.cursor.type),
                                      {{CursorType::system, "System"}, {CursorType::touch, "Touch"}}, visible));
    s.push_back(toggle("Always use default system cursor", std::nullopt, "Default Cursor",
                       FIELD(look.cursor.alwaysDefaultSystemCursor), visible));
    s.push_back(toggle("Hide cursor if it's not moving", std::nullopt, "Hide Idle Cursor",
                       FIELD(look.cursor.hideWhenIdle), visible));
    s.push_back(slider("After", "Idle Delay", FIELD(look.cursor.idleDelay), 0.5, 5, scaled("%.1f s", 1), 1.5,
                       and_([](const CursorSettings& c) { return c.hideWhenIdle; })));
    s.push_back(toggle("Loop cursor position",
                       "Near the end, the cursor glides back to where it started, for seamless loops.", "Loop Cursor",
                       FIELD(look.cursor.loopPosition), visible));
    s.push_back(section("Click effect", std::nullopt, visible));
    s.push_back(segmented<ClickEffect>(
        "Click Effect", FIELD(look.cursor.clickEffect),
        {{ClickEffect::none, "None"}, {ClickEffect::circle, "Circle"}, {ClickEffect::ripple, "Ripple"}}, visible));
    const When effectOn = and_([](const CursorSettings& c) { return c.clickEffect != ClickEffect::none; });
    s.push_back(color("Color", "Click Color", FIELD(look.cursor.clickEffectColor), effectOn));
    s.push_back(slider("Size", "Click Size", FIELD(look.cursor.clickEffectSize), 0.5, 3, scaled("%.1fx", 1), 1.0,
                       effectOn));
    s.push_back(section("Advanced", std::nullopt, visible));
    s.push_back(toggle("Rotate cursor while moving", std::nullopt, "Rotate Cursor",
                       FIELD(look.cursor.rotateWhileMoving), visible));
    s.push_back(toggle("Stop cursor movement at the end of the video", std::nullopt, "Stop at End",
                       FIELD(look.cursor.stopAtEnd), visible));
    s.push_back(toggle("Remove cursor shakes", "Smooths small, unintended movements.", "Remove Shakes",
                       FIELD(look.cursor.removeShakes), visible));
    s.push_back(toggle("Optimize original cursor types", "Removes quick flickers between cursor types.",
                       "Optimize Cursor Types", FIELD(look.cursor.optimizeTypes), visible));
    return s;
}

PanelSpec cameraPanel() {
    const When noCamera = [](const PanelContext& c) { return c.document && !c.document->assets().hasCamera(); };
    const When hasCamera = [noCamera](const PanelContext& c) { return !noCamera(c); };
    const When visible = [noCamera](const PanelContext& c) { return !noCamera(c) && !c.project.look.camera.hidden; };
    PanelSpec s;
    s.push_back(note("No camera was recorded. Choose a camera in the recording bar to include one next time.",
                     noCamera));
    s.push_back(section("Camera", std::nullopt, hasCamera));
    s.push_back(toggle("Hide camera", std::nullopt, "Hide Camera", FIELD(look.camera.hidden), hasCamera));
    s.push_back(slider("Size", "Camera Size", FIELD(look.camera.size), 0.08, 0.5, percentText, 0.22, visible));
    s.push_back(slider("Roundness", "Camera Roundness", FIELD(look.camera.roundness), 0, 1, percentText, 1.0, visible));
    s.push_back(segmented<CameraShape>(
        "Camera Shape", FIELD(look.camera.shape),
        {{CameraShape::square, "Square"}, {CameraShape::fourThree, "4:3"}, {CameraShape::source, "Original"}},
        visible));
    s.push_back(toggle("Mirror camera", std::nullopt, "Mirror Camera", FIELD(look.camera.mirror), visible));
    s.push_back(section("Camera during zoom", "The camera shrinks during zooms so it doesn't cover what matters.",
                        visible));
    s.push_back(toggle("Shrink during zoom", std::nullopt, "Shrink During Zoom", FIELD(look.camera.shrinkDuringZoom),
                       visible));
    s.push_back(slider("Size during zoom", "Zoom Camera Size", FIELD(look.camera.zoomSizeFactor), 0.3, 1, percentText,
                       0.65, [visible](const PanelContext& c) {
                           return visible(c) && c.project.look.camera.shrinkDuringZoom;
                       }));
    s.push_back(section("Enhance", std::nullopt, visible));
    s.push_back(toggle("Remove background", "Cuts you out from your background, on this computer.", "Camera Cutout",
                       FIELD(look.camera.cutout), visible));
    ControlSpec silence = toggle("Hide during silence", "Steps aside when you stop talking.", "Hide During Silence",
                                 FIELD(look.camera.hideDuringSilence), visible);
    silence.enabled = [](const PanelContext& c) { return !c.document || tracks(c)->mic.has_value(); };
    s.push_back(silence);
    s.push_back(toggle("Face tracking", "Keeps the picture centered on your face.", "Face Tracking",
                       FIELD(look.camera.faceTracking), visible));
    s.push_back(slider("Look strength", "Look Strength", FIELD(look.camera.lookStrength), 0, 1, percentText, 1.0,
                       [visible](const PanelContext& c) {
                           return visible(c) && c.project.look.camera.look != CameraLook::none;
                       }));
    s.push_back(slider("Sharpen", "Sharpen", FIELD(look.camera.sharpen), 0, 1, percentText, 0.0, visible));
    return s;
}

PanelSpec audioPanel() {
    const When hasMic = [](const PanelContext& c) { return !c.document || tracks(c)->mic.has_value(); };
    const When hasSystem = [](const PanelContext& c) { return !c.document || tracks(c)->system.has_value(); };
    const When musicSet = [](const PanelContext& c) {
        return c.project.audio.musicPath.has_value() || c.project.audio.musicBuiltinID.has_value();
    };
    PanelSpec s;
    s.push_back(section("Volume"));
    s.push_back(slider("Microphone", "Microphone Volume", FIELD(audio.micVolume), 0, 2, percentText, 1.0, hasMic));
    s.push_back(slider("System audio", "System Volume", FIELD(audio.systemVolume), 0, 2, percentText, 1.0, hasSystem));
    s.push_back(note("No audio was recorded.",
                     [hasMic, hasSystem](const PanelContext& c) { return !hasMic(c) && !hasSystem(c); }));
    s.push_back(section("Voice"));
    s.push_back(segmented<VoiceMode>("Voice", FIELD(audio.voiceMode),
                                     {{VoiceMode::standard, "Standard"},
                                      {VoiceMode::noiseReduction, "Noise reduction"},
                                      {VoiceMode::podcast, "Podcast"}}));
    s.push_back(section("Background music"));
    s.push_back(slider("Music volume", "Music Volume", FIELD(audio.musicVolume), 0, 1, percentText, 0.2, musicSet));
    s.push_back(toggle("Lower under voice", std::nullopt, "Duck Music", FIELD(audio.musicDuckUnderVoice), musicSet));
    return s;
}

#undef FIELD

}  // namespace

PanelSpec panelSpec(InspectorTab tab) {
    switch (tab) {
        case InspectorTab::background: return backgroundPanel();
        case InspectorTab::cursor: return cursorPanel();
        case InspectorTab::camera: return cameraPanel();
        case InspectorTab::audio: return audioPanel();
        default: return {};
    }
}

// ---- Binding ------------------------------------------------------------------------------

void writeFlag(EditorDocument& doc, const ControlSpec& spec, bool value) {
    doc.edit(spec.undoName, spec.undoName, [&](Project& p) { spec.setFlag(p, value); });
}
void writeNumber(EditorDocument& doc, const ControlSpec& spec, double value) {
    doc.edit(spec.undoName, spec.undoName, [&](Project& p) { spec.setNumber(p, value); });
}
void writeChoice(EditorDocument& doc, const ControlSpec& spec, const std::string& value) {
    doc.edit(spec.undoName, spec.undoName, [&](Project& p) { spec.setChoice(p, value); });
}
void writeColor(EditorDocument& doc, const ControlSpec& spec, const RGBA& value) {
    doc.edit(spec.undoName, spec.undoName, [&](Project& p) { spec.setColor(p, value); });
}
bool writeHexColor(EditorDocument& doc, const ControlSpec& spec, const std::string& text) {
    const auto color = RGBA::fromHex(text);
    if (!color) return false;
    doc.edit(spec.undoName, std::nullopt, [&](Project& p) { spec.setColor(p, *color); });
    return true;
}

}  // namespace qm
