#include "editor/inspector_controls.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/model/json_coding.hpp"
#include "core/motion/timeline_mapper.hpp"
#include "core/story/chapter_list.hpp"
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

template <class Field>
ControlSpec text(std::string title, std::string undo, Field field, When shown = {}) {
    ControlSpec c;
    c.kind = K::text;
    c.title = std::move(title);
    c.undoName = std::move(undo);
    c.getText = [field](const Project& p) { return field(const_cast<Project&>(p)); };
    c.setText = [field](Project& p, const std::string& v) { field(p) = v; };
    c.shown = std::move(shown);
    return c;
}

ControlSpec button(std::string title, std::function<void(EditorDocument&)> action, When shown = {}) {
    ControlSpec c;
    c.kind = K::button;
    c.title = std::move(title);
    c.action = std::move(action);
    c.shown = std::move(shown);
    return c;
}

ControlSpec custom(std::string name, When shown = {}) {
    ControlSpec c;
    c.kind = K::custom;
    c.title = std::move(name);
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
    s.push_back(custom("wallpaperGrid", kindIs(BackgroundKind::wallpaper)));
    s.push_back(custom("gradientGrid", kindIs(BackgroundKind::gradient)));
    s.push_back(color("Start", "Gradient", FIELD(look.background.gradient.start), kindIs(BackgroundKind::gradient)));
    s.push_back(color("End", "Gradient", FIELD(look.background.gradient.end), kindIs(BackgroundKind::gradient)));
    s.push_back(slider("Angle", "Gradient Angle", FIELD(look.background.gradient.angle), 0, 360, degreesText,
                       std::nullopt, kindIs(BackgroundKind::gradient)));
    s.push_back(color("Color", "Background Color", FIELD(look.background.color), kindIs(BackgroundKind::color)));
    ControlSpec hex = color("Hex", "Background Color", FIELD(look.background.color), kindIs(BackgroundKind::color));
    hex.kind = K::hex;
    s.push_back(hex);
    s.push_back(custom("imageRow", kindIs(BackgroundKind::image)));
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
    s.push_back(section("Click sound", std::nullopt, visible));
    s.push_back(custom("soundMenu", visible));
    s.push_back(slider("Volume", "Click Volume", FIELD(look.cursor.clickSoundVolume), 0, 1, percentText, 0.5,
                       and_([](const CursorSettings& c) { return c.clickSoundID.has_value(); })));
    s.push_back(custom("advancedDisclosure", visible));
    s.back().subtitle = "page";  // the disclosure stands on the page, outside the sections
    const std::size_t first = s.size();
    s.push_back(toggle("Rotate cursor while moving", std::nullopt, "Rotate Cursor",
                       FIELD(look.cursor.rotateWhileMoving), visible));
    s.push_back(toggle("Stop cursor movement at the end of the video", std::nullopt, "Stop at End",
                       FIELD(look.cursor.stopAtEnd), visible));
    s.push_back(toggle("Remove cursor shakes", "Smooths small, unintended movements.", "Remove Shakes",
                       FIELD(look.cursor.removeShakes), visible));
    s.push_back(toggle("Optimize original cursor types", "Removes quick flickers between cursor types.",
                       "Optimize Cursor Types", FIELD(look.cursor.optimizeTypes), visible));
    for (std::size_t i = first; i < s.size(); ++i) s[i].advanced = true;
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
    ControlSpec position;
    position.kind = K::label;
    position.title = "Position";
    position.shown = visible;
    s.push_back(position);
    s.push_back(custom("cameraTiles", visible));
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
    s.push_back(section("Layout",
                        "The layout outside any layout block on the timeline. Add blocks with the camera button on the "
                        "left.",
                        visible));
    s.push_back(custom("layoutMenu", visible));
    s.push_back(section("Enhance", std::nullopt, visible));
    s.push_back(toggle("Remove background", "Cuts you out from your background, on this computer.", "Camera Cutout",
                       FIELD(look.camera.cutout), visible));
    // Said inside the section, under the switch it is about.
    ControlSpec nobody;
    nobody.kind = K::label;
    nobody.title = "No person was found in the camera picture, so the whole picture shows.";
    nobody.shown = [visible](const PanelContext& c) {
        return visible(c) && c.project.look.camera.cutout && c.document && c.document->cameraShowsNobody();
    };
    s.push_back(nobody);
    ControlSpec silence = toggle("Hide during silence", "Steps aside when you stop talking.", "Hide During Silence",
                                 FIELD(look.camera.hideDuringSilence), visible);
    silence.enabled = [](const PanelContext& c) { return !c.document || tracks(c)->mic.has_value(); };
    s.push_back(silence);
    s.push_back(toggle("Face tracking", "Keeps the picture centered on your face.", "Face Tracking",
                       FIELD(look.camera.faceTracking), visible));
    s.push_back(custom("lookMenu", visible));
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
    ControlSpec silent;
    silent.kind = K::label;
    silent.title = "No audio was recorded.";
    silent.shown = [hasMic, hasSystem](const PanelContext& c) { return !hasMic(c) && !hasSystem(c); };
    s.push_back(silent);
    s.push_back(section("Voice", "Cleans up your microphone on this computer.", hasMic));
    s.push_back(segmented<VoiceMode>("Voice", FIELD(audio.voiceMode),
                                     {{VoiceMode::standard, "Standard"},
                                      {VoiceMode::noiseReduction, "Noise reduction"},
                                      {VoiceMode::podcast, "Podcast"}},
                                     hasMic));
    s.push_back(custom("voiceProgress", [hasMic](const PanelContext& c) {
        return hasMic(c) && c.document && c.document->voiceProgress().has_value();
    }));
    s.push_back(section("Background music", "Plays under your voice, looping to fit the video."));
    s.push_back(custom("musicMenu"));
    s.push_back(slider("Music volume", "Music Volume", FIELD(audio.musicVolume), 0, 1, percentText, 0.2, musicSet));
    s.push_back(toggle("Lower under voice", std::nullopt, "Duck Music", FIELD(audio.musicDuckUnderVoice), musicSet));
    return s;
}

PanelSpec captionsPanel() {
    const When noMic = [](const PanelContext& c) { return c.document && !tracks(c)->mic; };
    const When on = [noMic](const PanelContext& c) { return !noMic(c); };
    PanelSpec s;
    s.push_back(note("Captions are made from your microphone, and this recording has no microphone track.", noMic));
    const When transcribed = [on](const PanelContext& c) { return on(c) && c.project.transcript.has_value(); };
    s.push_back(section("Transcript", "Transcribed on this computer. Nothing is uploaded.", on));
    s.push_back(custom("languageMenu", on));
    ControlSpec hints = text("", "Caption Hints", FIELD(captions.hints), on);
    hints.placeholder = "Words to recognize, separated by commas";
    s.push_back(hints);
    s.push_back(custom("transcriptActions", on));
    s.push_back(section("Captions", std::nullopt, transcribed));
    s.push_back(toggle("Show captions", std::nullopt, "Captions", FIELD(captions.enabled), transcribed));
    s.push_back(segmented<CaptionStyle>(
        "Caption Style", FIELD(captions.style),
        {{CaptionStyle::pill, "Pill"}, {CaptionStyle::plain, "Plain"}, {CaptionStyle::highlight, "Highlight"}},
        transcribed));
    s.push_back(segmented<OverlayPosition>(
        "Caption Position", FIELD(captions.position),
        {{OverlayPosition::automatic, "Auto"}, {OverlayPosition::top, "Top"}, {OverlayPosition::bottom, "Bottom"}},
        transcribed));
    s.push_back(slider("Size", "Caption Size", FIELD(captions.size), 0.5, 2.0, scaled("%.1fx", 1), 1.0, transcribed));
    return s;
}

PanelSpec keystrokesPanel() {
    const When notCaptured = [](const PanelContext& c) {
        return c.document && !c.document->assets().manifest().input.keystrokesCaptured;
    };
    const When captured = [notCaptured](const PanelContext& c) { return !notCaptured(c); };
    const When typing = [captured](const PanelContext& c) {
        return captured(c) && c.document && !c.document->typingSuggestions().empty();
    };
    PanelSpec s;
    s.push_back(note("Keystrokes weren't recorded for this take. Turn on Accessibility for Quillmere, and keystrokes "
                     "are recorded next time.",
                     notCaptured));
    s.push_back(custom("accessibilityButton", notCaptured));
    s.push_back(section("Keyboard shortcuts", "Shows the shortcuts you pressed, so viewers can follow along.", captured));
    s.push_back(toggle("Show shortcuts", std::nullopt, "Show Shortcuts", FIELD(keystrokes.enabled), captured));
    s.push_back(slider("Shortcut labels size", "Shortcut Size", FIELD(keystrokes.size), 0.5, 2.0, scaled("%.1fx", 1),
                       1.0, captured));
    s.push_back(toggle("Show single key shortcuts", "Keys pressed on their own. Ordinary typing is ignored.",
                       "Single Keys", FIELD(keystrokes.showSingleKeys), captured));
    ControlSpec keysRow = toggle("Show shortcuts timeline", std::nullopt, "Shortcuts Timeline",
                                 FIELD(keystrokes.showTimeline), captured);
    keysRow.getDocFlag = [](const EditorDocument& d) { return d.visibleTracks().count(ExtraTrack::keystrokes) > 0; };
    keysRow.setDocFlag = setKeysRow;
    s.push_back(keysRow);
    ControlSpec typingSection = section("Typing", std::nullopt, typing);
    typingSection.subtitleText = [](const PanelContext& c) {
        return typingSectionSubtitle(c.document ? c.document->typingSuggestions().size() : 0);
    };
    s.push_back(typingSection);
    s.push_back(button("Speed up all typing (2×)", [](EditorDocument& d) { d.speedUpAllTyping(2); }, typing));
    return s;
}

PanelSpec animationPanel() {
    const When blurOn = [](const PanelContext& c) { return c.project.look.animation.motionBlurEnabled; };
    PanelSpec s;
    s.push_back(section("Motion blur", "Blurs quick cursor moves, zooms and pans, the way a camera would film them."));
    s.push_back(toggle("Motion blur", std::nullopt, "Motion Blur", FIELD(look.animation.motionBlurEnabled)));
    s.push_back(slider("Strength", "Blur Strength", FIELD(look.animation.motionBlurStrength), 0, 1, percentText, 0.5,
                       blurOn));
    s.push_back(custom("advancedDisclosure", blurOn));
    s.push_back(slider("Cursor movement", "Cursor Blur", FIELD(look.animation.blurCursor), 0, 1, percentText, 1.0,
                       blurOn));
    s.push_back(slider("Screen zooming in", "Zoom Blur", FIELD(look.animation.blurZoom), 0, 1, percentText, 1.0,
                       blurOn));
    s.push_back(slider("Screen moving", "Pan Blur", FIELD(look.animation.blurPan), 0, 1, percentText, 1.0, blurOn));
    for (std::size_t i = s.size() - 3; i < s.size(); ++i) s[i].advanced = true;
    s.push_back(section("Cursor animation", "How smoothly the cursor glides."));
    s.push_back(segmented<CursorAnimationStyle>("Cursor Animation", FIELD(look.animation.cursorStyle),
                                                {{CursorAnimationStyle::smooth, "Smooth"},
                                                 {CursorAnimationStyle::medium, "Medium"},
                                                 {CursorAnimationStyle::rapid, "Rapid"},
                                                 {CursorAnimationStyle::none, "None"}}));
    s.push_back(section("Screen animation", "Focused settles quickly and is easy to read. Smooth is more fluid."));
    s.push_back(segmented<ScreenAnimationStyle>(
        "Screen Animation", FIELD(look.animation.screenStyle),
        {{ScreenAnimationStyle::focused, "Focused"}, {ScreenAnimationStyle::smooth, "Smooth"}}));
    s.push_back(section("Zooms"));
    s.push_back(slider("Level for new zooms", "Default Zoom Level", FIELD(look.defaultZoomLevel), 1.1, 6.0,
                       scaled("%.1fx", 1), 2.0));
    ControlSpec regenerate = button("Regenerate automatic zooms", [](EditorDocument& d) { d.regenerateZooms(); });
    regenerate.subtitle = "Replaces automatic zooms you haven't edited.";
    regenerate.enabled = [](const PanelContext& c) {
        return !c.document || !c.document->assets().cursorLog().isEmpty();
    };
    s.push_back(regenerate);
    s.push_back(custom("aiMagic"));
    return s;
}

PanelSpec brandPanel() {
    auto flag = [](bool BrandSettings::*f) {
        return When([f](const PanelContext& c) { return c.project.brand.*f; });
    };
    const auto seconds = scaled("%.1f s", 1);
    PanelSpec s;
    s.push_back(section("Brand kit",
                        "Save your colour, font, logo and cards, and apply them to any project in one click."));
    s.push_back(custom("brandKit"));
    s.push_back(section("Colour and type"));
    s.push_back(color("Brand colour", "Brand Colour", FIELD(brand.color)));
    s.push_back(segmented<BrandFont>("Brand Font", FIELD(brand.font),
                                     {{BrandFont::system, "System"},
                                      {BrandFont::rounded, "Rounded"},
                                      {BrandFont::serif, "Serif"},
                                      {BrandFont::mono, "Mono"}}));
    s.push_back(toggle("Use for callouts", "Step badges, labels, boxes and arrows take the brand colour.",
                       "Callout Colour", FIELD(brand.useColorForCallouts)));
    s.push_back(section("Logo watermark"));
    s.push_back(toggle("Show logo", std::nullopt, "Watermark", FIELD(brand.watermarkEnabled)));
    const When wm = flag(&BrandSettings::watermarkEnabled);
    s.push_back(custom("logoRow", wm));
    s.push_back(segmented<CameraCorner>("Watermark Corner", FIELD(brand.watermarkCorner),
                                        {{CameraCorner::topLeft, "Top left"},
                                         {CameraCorner::topRight, "Top right"},
                                         {CameraCorner::bottomLeft, "Bottom left"},
                                         {CameraCorner::bottomRight, "Bottom right"}},
                                        wm));
    s.push_back(slider("Size", "Watermark Size", FIELD(brand.watermarkSize), 0.03, 0.25, percentText, 0.07, wm));
    s.push_back(slider("Opacity", "Watermark Opacity", FIELD(brand.watermarkOpacity), 0.1, 1.0, percentText, 0.85, wm));
    s.push_back(section("Intro card", "A title over your background for the first seconds."));
    s.push_back(toggle("Show intro", std::nullopt, "Intro Card", FIELD(brand.introEnabled)));
    const When intro = flag(&BrandSettings::introEnabled);
    s.push_back(text("Title", "Intro Title", FIELD(brand.introTitle), intro));
    s.push_back(text("Subtitle (optional)", "Intro Subtitle", FIELD(brand.introSubtitle), intro));
    s.push_back(slider("Length", "Intro Length", FIELD(brand.introDuration), 1, 8, seconds, 2.5, intro));
    s.push_back(button(
        "Use the video title",
        [](EditorDocument& d) {
            d.edit("Intro Title", std::nullopt, [](Project& p) { p.brand.introTitle = p.publishing.title; });
        },
        [intro](const PanelContext& c) {
            return intro(c) && c.project.brand.introTitle.empty() && !c.project.publishing.title.empty();
        }));
    s.back().placeholder = "link";  // a plain accent-coloured button
    s.push_back(section("Outro card", "A closing title over the last seconds."));
    s.push_back(toggle("Show outro", std::nullopt, "Outro Card", FIELD(brand.outroEnabled)));
    const When outro = flag(&BrandSettings::outroEnabled);
    s.push_back(text("Title", "Outro Title", FIELD(brand.outroTitle), outro));
    s.push_back(text("Subtitle, such as a link", "Outro Subtitle", FIELD(brand.outroSubtitle), outro));
    s.push_back(slider("Length", "Outro Length", FIELD(brand.outroDuration), 1, 8, seconds, 2.5, outro));
    s.push_back(section("Lower third", "Your name and role, early in the video."));
    s.push_back(toggle("Show lower third", std::nullopt, "Lower Third", FIELD(brand.lowerThirdEnabled)));
    const When lower = flag(&BrandSettings::lowerThirdEnabled);
    s.push_back(text("Name", "Lower Third Name", FIELD(brand.lowerThirdName), lower));
    s.push_back(text("Role or company", "Lower Third Title", FIELD(brand.lowerThirdTitle), lower));
    s.push_back(slider("Shows after", "Lower Third Start", FIELD(brand.lowerThirdStart), 0, 20, seconds, 0.6, lower));
    s.push_back(slider("For", "Lower Third Length", FIELD(brand.lowerThirdDuration), 1.5, 15, seconds, 4.0, lower));
    return s;
}

PanelSpec publishPanel() {
    PanelSpec s;
    s.push_back(section("Chapters, title and summary", "Written from your narration, clicks and a few frames."));
    s.push_back(custom("aiChapters"));
    s.push_back(section("Title"));
    s.push_back(text("", "Video Title", FIELD(publishing.title)));
    s.push_back(custom("summaryEditor"));
    s.push_back(section("Chapters", "Written into exported MP4s, and into the YouTube description."));
    s.push_back(custom("chapterList"));
    s.push_back(section("Thumbnail"));
    s.push_back(custom("thumbnailRow"));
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
        case InspectorTab::captions: return captionsPanel();
        case InspectorTab::keystrokes: return keystrokesPanel();
        case InspectorTab::animation: return animationPanel();
        case InspectorTab::brand: return brandPanel();
        case InspectorTab::publish: return publishPanel();
    }
    return {};
}

const std::vector<GradientSpec>& gradientPresets() {
    static const std::vector<GradientSpec> presets{
        {{0.36, 0.25, 0.98, 1}, {0.95, 0.35, 0.62, 1}, 135}, {{0.05, 0.60, 0.85, 1}, {0.20, 0.90, 0.60, 1}, 135},
        {{0.98, 0.55, 0.20, 1}, {0.90, 0.20, 0.35, 1}, 135}, {{0.10, 0.12, 0.20, 1}, {0.30, 0.32, 0.45, 1}, 135},
        {{0.98, 0.85, 0.50, 1}, {0.95, 0.50, 0.45, 1}, 135}, {{0.60, 0.90, 1.00, 1}, {0.75, 0.60, 1.00, 1}, 135},
        {{0.05, 0.05, 0.05, 1}, {0.25, 0.25, 0.28, 1}, 135}, {{0.95, 0.95, 0.97, 1}, {0.80, 0.84, 0.92, 1}, 135},
    };
    return presets;
}

const std::vector<std::string>& captionLanguages() {
    static const std::vector<std::string> list{"en-US", "en-GB", "es-ES", "fr-FR", "de-DE",
                                               "it-IT", "pt-BR", "ja-JP", "zh-CN", "ko-KR"};
    return list;
}

std::string thumbnailText(const Project& project) {
    if (!project.publishing.thumbnailTime) return {};
    const auto out = TimelineMapper(project.clips).outputAtSource(*project.publishing.thumbnailTime);
    return out ? "Thumbnail at " + formatTime(*out) : std::string();
}

std::string chapterTimeText(const Project& project, const Chapter& chapter) {
    const auto out = TimelineMapper(project.clips).outputAtSource(chapter.start);
    return out ? ChapterFormatter::timestamp(*out) : "cut";
}

void setKeysRow(EditorDocument& doc, bool on) {
    if ((doc.visibleTracks().count(ExtraTrack::keystrokes) > 0) != on) doc.toggleTrack(ExtraTrack::keystrokes);
    doc.edit("Shortcuts Timeline", std::nullopt, [on](Project& p) { p.keystrokes.showTimeline = on; });
}

void useCurrentFrameAsThumbnail(EditorDocument& doc, double playhead) {
    const double source = TimelineMapper(doc.project().clips).sourceAtOutput(playhead).time;
    doc.edit("Thumbnail", std::nullopt, [source](Project& p) { p.publishing.thumbnailTime = source; });
}

std::string typingSectionSubtitle(std::size_t n) {
    return std::to_string(n) + " typing section" + (n == 1 ? "" : "s") + " found. Speed them up so viewers don't wait.";
}

// ---- Binding ------------------------------------------------------------------------------

void writeFlag(EditorDocument& doc, const ControlSpec& spec, bool value) {
    if (spec.setDocFlag) return spec.setDocFlag(doc, value);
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
void writeText(EditorDocument& doc, const ControlSpec& spec, const std::string& value) {
    doc.edit(spec.undoName, spec.undoName, [&](Project& p) { spec.setText(p, value); });
}
bool writeHexColor(EditorDocument& doc, const ControlSpec& spec, const std::string& text) {
    const auto color = RGBA::fromHex(text);
    if (!color) return false;
    doc.edit(spec.undoName, std::nullopt, [&](Project& p) { spec.setColor(p, *color); });
    return true;
}

}  // namespace qm
