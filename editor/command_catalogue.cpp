#include "editor/command_catalogue.hpp"

#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <utility>

#include "core/model/json_coding.hpp"
#include "editor/editor_document.hpp"
#include "editor/inspector_controls.hpp"
#include "editor/preview_engine.hpp"

namespace qm {

namespace {

using Shortcut = std::optional<std::string>;

// An undoable change of the project with no coalescing: nothing is recorded when the
// normalized result equals the current project.
std::function<void()> projectToggle(EditorDocument& d, std::string actionName, std::function<void(Project&)> change) {
    return [&d, actionName = std::move(actionName), change = std::move(change)] { d.edit(actionName, std::nullopt, change); };
}

std::function<void()> showSheet(EditorDocument& d, EditorDocument::Flag flag) {
    return [&d, flag] {
        if (!d.flag(flag)) d.setFlag(flag, true);
    };
}

std::function<void()> hook(const std::function<void()>& fn) {
    return [fn] {
        if (fn) fn();
    };
}

const char* aspectTitle(AspectMode mode) {
    switch (mode) {
    case AspectMode::automatic: return "Auto";
    case AspectMode::wide: return "Wide 16:9";
    case AspectMode::vertical: return "Vertical 9:16";
    case AspectMode::square: return "Square 1:1";
    case AspectMode::classic: return "Classic 4:3";
    case AspectMode::tall: return "Tall 3:4";
    }
    return "";
}

// User-perceived characters of the lower-cased text, each in its decomposed form so that
// canonically equivalent spellings compare equal.
std::vector<QString> characters(const std::string& text) {
    const QString lower = QString::fromStdString(text).toLower();
    std::vector<QString> out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, lower);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        if (end > start) out.push_back(lower.mid(start, end - start).normalized(QString::NormalizationForm_D));
        start = end;
    }
    return out;
}

}  // namespace

std::vector<EditorCommand> commandCatalog(EditorDocument& d, const CommandHooks& hooks) {
    PreviewEngine* preview = hooks.preview;
    std::vector<EditorCommand> list;
    list.reserve(64 + hooks.presets.size());
    auto add = [&](std::string id, std::string title, std::string category, Shortcut shortcut,
                   std::function<void()> action) {
        list.push_back({std::move(id), std::move(title), std::move(category), std::move(shortcut), std::move(action)});
    };

    add("play", "Play / Pause", "Playback", "Space", [preview] {
        if (!preview) return;
        preview->isPlaying() ? preview->pause() : preview->play();
    });
    add("start", "Go to Start", "Playback", "Home", [preview] {
        if (preview) preview->seek(0);
    });
    add("end", "Go to End", "Playback", "End", [preview] {
        if (preview) preview->seek(preview->duration());
    });
    add("cut", "Cut at Playhead", "Edit", "C", [&d] { d.splitAtPlayhead(); });
    add("cutmode", "Toggle Cut Tool", "Edit", "Hold Alt", [&d] { d.setFlag(EditorDocument::Flag::cutMode, !d.cutMode()); });
    add("zoom", "Add Zoom at Playhead", "Edit", "Z", [&d] { d.addZoom(ZoomStyle::classic); });
    add("lens", "Add Lens Zoom at Playhead", "Edit", std::nullopt, [&d] { d.addZoom(ZoomStyle::lens); });
    add("mask", "Add Sensitive Data Mask", "Edit", std::nullopt, [&d] { d.addMask(MaskKind::blur); });
    add("highlight", "Add Highlight", "Edit", std::nullopt, [&d] { d.addMask(MaskKind::highlight); });
    add("delete", "Delete Selection", "Edit", "Backspace", [&d] { d.deleteSelection(); });
    add("undo", "Undo", "Edit", "Ctrl+Z", [&d] { d.undo(); });
    add("redo", "Redo", "Edit", "Ctrl+Shift+Z", [&d] { d.redo(); });
    add("crop", "Crop Recording…", "Edit", "Shift+C", showSheet(d, EditorDocument::Flag::showCrop));
    add("regen", "Regenerate Automatic Zooms", "Edit", std::nullopt, [&d] { d.regenerateZooms(); });
    add("aimagic", "AI Magic: Place Zooms with AI", "Edit", std::nullopt, hook(hooks.runAIMagic));
    add("tighten", "Tighten Dead Time…", "Smart tools", std::nullopt, showSheet(d, EditorDocument::Flag::showTighten));
    add("redact", "Hide Secrets on Screen…", "Smart tools", std::nullopt, showSheet(d, EditorDocument::Flag::showRedact));
    add("elements", "Frame Zooms to Clicked Controls", "Smart tools", std::nullopt,
        [&d] { d.frameZoomsToClickedControls(); });
    add("direct", "Toggle Direct Cursor Paths Everywhere", "Smart tools", std::nullopt, [&d] {
        const auto& clips = d.project().clips;
        const bool anyRecorded = std::any_of(clips.begin(), clips.end(), [](const Clip& c) { return !c.directCursor; });
        d.setDirectCursorPaths(anyRecorded);
    });
    add("retake", "Retake a Part…", "Smart tools", std::nullopt, showSheet(d, EditorDocument::Flag::showRetake));
    add("numberclicks", "Number Every Click", "Callouts", std::nullopt, [&d] { d.numberEveryClick(); });
    add("badge", "Add Step Badge", "Callouts", std::nullopt, [&d] { d.addCallout(CalloutKind::badge); });
    add("label", "Add Label Callout", "Callouts", std::nullopt, [&d] { d.addCallout(CalloutKind::label); });
    add("box", "Add Box Callout", "Callouts", std::nullopt, [&d] { d.addCallout(CalloutKind::box); });
    add("arrow", "Add Arrow Callout", "Callouts", std::nullopt, [&d] { d.addCallout(CalloutKind::arrow); });
    add("chapters", "Write Chapters, Title and Summary", "Publish", std::nullopt, [&d] {
        d.setInspectorTab(InspectorTab::publish);
        d.setSelection(Selection::none());
        d.writeChaptersWithAI();
    });
    add("youtube", "Copy YouTube Description", "Publish", std::nullopt, [&d] { d.copyPublishingText(); });
    add("brand", "Brand Kit…", "Look", std::nullopt, [&d] {
        d.setInspectorTab(InspectorTab::brand);
        d.setSelection(Selection::none());
    });
    add("speedall2", "Speed Up Whole Video 2×", "Edit", std::nullopt,
        projectToggle(d, "Speed All", [](Project& p) { p.setSpeedAll(2.0); }));
    add("speedall1", "Reset Speed of Whole Video", "Edit", std::nullopt,
        projectToggle(d, "Speed All", [](Project& p) { p.setSpeedAll(1.0); }));
    add("copyframe", "Copy Current Frame as Image", "Edit", "Ctrl+C", hook(hooks.copyFrame));
    add("export", "Export…", "Export", "Ctrl+E", showSheet(d, EditorDocument::Flag::showExport));
    add("clip", "Copy to Clipboard", "Export", "Ctrl+Shift+E", showSheet(d, EditorDocument::Flag::exportToClipboardRequested));
    add("raw", "Extract Raw Recording Files…", "Export", std::nullopt, hook(hooks.extractTracks));
    add("guide", "Export Step-by-Step Guide…", "Export", std::nullopt, showSheet(d, EditorDocument::Flag::showGuide));
    add("save", "Save", "File", "Ctrl+S", [&d] { d.keep(); });
    add("masks", "Show or Hide Masks Track", "View", "4", [&d] { d.toggleTrack(ExtraTrack::masks); });
    add("layouts", "Show or Hide Layouts Track", "View", "1", [&d] { d.toggleTrack(ExtraTrack::layouts); });
    add("keys", "Show or Hide Shortcuts Track", "View", "2", [&d] { d.toggleTrack(ExtraTrack::keystrokes); });
    add("calloutstrack", "Show or Hide Callouts Track", "View", "3", [&d] { d.toggleTrack(ExtraTrack::callouts); });
    add("wave", "Show or Hide Waveform", "View", std::nullopt,
        [&d] { d.setFlag(EditorDocument::Flag::showWaveform, !d.showWaveform()); });
    add("shortcuts", "Keyboard Shortcuts", "View", "Ctrl+/", showSheet(d, EditorDocument::Flag::showShortcuts));
    add("motionblur", "Toggle Motion Blur", "Look", std::nullopt, projectToggle(d, "Motion Blur", [](Project& p) {
            p.look.animation.motionBlurEnabled = !p.look.animation.motionBlurEnabled;
        }));
    add("hidecursor", "Toggle Hide Cursor", "Look", std::nullopt,
        projectToggle(d, "Hide Cursor", [](Project& p) { p.look.cursor.hidden = !p.look.cursor.hidden; }));
    add("hidecam", "Toggle Hide Camera", "Look", std::nullopt,
        projectToggle(d, "Hide Camera", [](Project& p) { p.look.camera.hidden = !p.look.camera.hidden; }));
    add("captions", "Toggle Captions", "Look", std::nullopt,
        projectToggle(d, "Captions", [](Project& p) { p.captions.enabled = !p.captions.enabled; }));
    add("keystrokes", "Toggle Shortcut Labels", "Look", std::nullopt,
        projectToggle(d, "Shortcuts", [](Project& p) { p.keystrokes.enabled = !p.keystrokes.enabled; }));

    // Words a person may type for a command whose title says it otherwise.
    const std::pair<const char*, std::vector<std::string>> keywords[] = {
        {"cut", {"split"}},
        {"mask", {"blur", "redact", "private"}},
        {"redact", {"blur", "password", "private", "secret", "mask"}},
        {"tighten", {"silence", "pauses", "idle", "trim"}},
        {"copyframe", {"screenshot", "picture", "still"}},
        {"export", {"gif", "mp4", "video", "movie", "render", "share"}},
        {"guide", {"pdf", "markdown", "tutorial", "steps", "documentation"}},
        {"raw", {"tracks", "microphone", "camera", "original"}},
        {"shortcuts", {"keys", "hotkeys", "keyboard"}},
        {"captions", {"subtitles", "transcript"}},
        {"hidecam", {"webcam", "face"}},
        {"keystrokes", {"keys", "typing"}},
    };
    for (const auto& [id, words] : keywords)
        for (EditorCommand& c : list)
            if (c.id == id) c.keywords = words;

    for (const auto& [mode, raw] : EnumStrings<AspectMode>::names)
        add("aspect-" + std::string(raw), std::string("Aspect Ratio: ") + aspectTitle(mode), "Look", std::nullopt,
            projectToggle(d, "Aspect Ratio", [mode = mode](Project& p) { p.look.aspect = mode; }));

    for (const TabInfo& tab : inspectorTabs())
        add("tab-" + std::string(toString(tab.tab)), "Open " + tab.title + " Settings", "Panels", std::nullopt,
            [&d, t = tab.tab] {
                d.setSelection(Selection::none());
                d.setInspectorTab(t);
            });

    for (const Preset& preset : hooks.presets)
        add("preset-" + preset.id.toString(), "Apply Preset: " + preset.name, "Presets", std::nullopt,
            [&d, preset] { d.applyPreset(preset); });
    return list;
}

std::optional<int> fuzzyScore(const std::string& query, const std::string& title) {
    const std::vector<QString> q = characters(query);
    if (q.empty()) return 0;
    const std::vector<QString> t = characters(title);
    const QString space(QChar(u' '));
    int score = 0;
    std::size_t next = 0;
    long last = -2;
    for (std::size_t i = 0; i < t.size() && next < q.size(); ++i) {
        if (t[i] != q[next]) continue;
        int points = static_cast<long>(i) == last + 1 ? 4 : 1;
        if (i == 0 || t[i - 1] == space) points += 5;
        score += points;
        last = static_cast<long>(i);
        ++next;
    }
    if (next < q.size()) return std::nullopt;
    return score;
}

std::vector<EditorCommand> paletteResults(const std::vector<EditorCommand>& commands, const std::string& query) {
    if (query.empty()) return commands;
    std::vector<std::pair<int, const EditorCommand*>> scored;
    const QString typed = QString::fromStdString(query).trimmed();
    for (const EditorCommand& c : commands) {
        std::optional<int> best = fuzzyScore(query, c.title);
        for (const std::string& keyword : c.keywords)
            if (!typed.isEmpty() && QString::fromStdString(keyword).startsWith(typed, Qt::CaseInsensitive))
                best = std::max(best.value_or(0), fuzzyScore(typed.toStdString(), keyword).value_or(0));
        if (best) scored.emplace_back(*best, &c);
    }
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<EditorCommand> out;
    out.reserve(scored.size());
    for (const auto& [score, command] : scored) out.push_back(*command);
    return out;
}

std::map<std::string, std::vector<EditorCommand>> commandsByCategory(const std::vector<EditorCommand>& commands) {
    std::map<std::string, std::vector<EditorCommand>> groups;
    for (const EditorCommand& c : commands)
        if (c.shortcut) groups[c.category].push_back(c);
    return groups;
}

}  // namespace qm
