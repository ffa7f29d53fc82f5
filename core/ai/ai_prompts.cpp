#include "core/ai/ai_prompts.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <set>

#include "core/editing/typing_detector.hpp"
#include "core/story/guide_steps.hpp"
#include "core/motion/timeline_mapper.hpp"
#include "core/package/cursor_log.hpp"
#include "core/package/element_log.hpp"
#include "core/package/key_log.hpp"

namespace qm {

namespace {

std::string format(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    char buffer[256];
    const int length = std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return length < 0 ? std::string() : std::string(buffer, std::min<std::size_t>(length, sizeof buffer - 1));
}

std::string joined(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += separator;
        out += items[i];
    }
    return out;
}

std::string orNone(const std::vector<std::string>& items, std::string_view separator, const char* none = "none") {
    return items.empty() ? std::string(none) : joined(items, separator);
}

bool isKept(const TimelineMapper& mapper, double sourceTime) { return mapper.outputAtSource(sourceTime).has_value(); }

double roundedToTenth(double t) { return std::round(t * 10) / 10; }

OrderedJson field(const char* type, const char* description) {
    OrderedJson f = OrderedJson::object();
    f["type"] = type;
    f["description"] = description;
    return f;
}

// The shortcuts of the recording that may be described, in log order, from kept footage.
std::vector<std::string> shortcutEntries(const std::vector<KeyEvent>& events, const TimelineMapper& mapper,
                                         std::size_t most, const char* pattern) {
    std::vector<std::string> entries;
    for (const KeyEvent& event : events) {
        if (entries.size() >= most) break;
        if (!isSendableShortcut(event) || !isKept(mapper, event.t)) continue;
        entries.push_back(format(pattern, event.t) + event.label());
    }
    return entries;
}

}  // namespace

bool isSendableShortcut(const KeyEvent& event) {
    if (!event.hasCommandModifier()) return false;
    const auto holds = [&](std::string_view name) {
        return std::find(event.mods.begin(), event.mods.end(), name) != event.mods.end();
    };
    if (holds("cmd") || holds("ctrl")) return true;
    // Alt alone: a named key ("tab", "f4", "left") or a letter or digit is a shortcut; any
    // other single character is what the third level of the keyboard typed.
    if (event.key.size() <= 1) {
        if (event.key.empty()) return false;
        const auto c = static_cast<unsigned char>(event.key[0]);
        return std::isalnum(c) != 0;
    }
    // Longer names are named keys only when plain lower-case ASCII words ("f5", "return").
    return std::all_of(event.key.begin(), event.key.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

// --- Zoom planner ---------------------------------------------------------------------

std::vector<double> AIZoomPrompt::sampleTimes(const TimelineMapper& mapper, const std::vector<ClickEvent>& clicks) {
    const double duration = mapper.outputDuration();
    const auto even = static_cast<std::size_t>(
        std::clamp<double>(std::trunc(duration / outputSecondsPerFrame), fewestEvenFrames, mostEvenFrames));
    std::vector<double> times;
    for (std::size_t i = 0; i < even; ++i)
        times.push_back(mapper.sourceAtOutput((static_cast<double>(i) + 0.5) * duration / even).time);

    std::vector<double> clickTimes;
    for (const ClickEvent& click : clicks) {
        const double t = click.t + clickFrameOffset;
        if (isKept(mapper, t)) clickTimes.push_back(t);
    }
    if (!clickTimes.empty() && even < mostFrames) {
        const std::size_t room = mostFrames - even;
        const std::size_t stride = clickTimes.size() < room ? 1 : clickTimes.size() / room;
        for (std::size_t i = 0; i < clickTimes.size(); i += stride) times.push_back(clickTimes[i]);
    }

    std::vector<double> rounded;
    std::set<double> seen;
    for (const double t : times) {
        const double r = roundedToTenth(t);
        if (seen.insert(r).second) rounded.push_back(r);
    }
    std::sort(rounded.begin(), rounded.end());
    if (rounded.size() > mostFrames) rounded.resize(mostFrames);
    return rounded;
}

std::vector<std::pair<double, double>> AIZoomPrompt::scrollRanges(const CursorLog& log) {
    std::vector<std::pair<double, double>> runs;
    for (const CursorEvent& event : log.events) {
        if (event.kind != CursorEvent::Kind::scroll) continue;
        if (!runs.empty() && event.t - runs.back().second < scrollJoinGap) {
            runs.back().second = event.t;
        } else {
            runs.emplace_back(event.t, event.t);
        }
    }
    std::vector<std::pair<double, double>> kept;
    for (const auto& run : runs) {
        if (kept.size() >= mostScrollRanges) break;
        if (run.second - run.first > shortestScroll) kept.push_back(run);
    }
    return kept;
}

std::string AIZoomPrompt::cursorSamples(const CursorLog& log, double duration) {
    const double step = std::max(duration / 900, 0.5);
    double next = 0;
    std::vector<std::string> samples;
    bool anyMove = false;
    for (const CursorEvent& event : log.events) {
        if (event.kind != CursorEvent::Kind::move) continue;
        anyMove = true;
        if (event.t < next) continue;
        samples.push_back(format("%.1f,%.2f,%.2f", event.t, static_cast<double>(event.x), static_cast<double>(event.y)));
        next = event.t + step;
    }
    if (!anyMove) return "not recorded";
    return joined(samples, " ");
}

std::string AIZoomPrompt::prompt(const AIPromptInput& input, std::size_t frameCount) {
    const TimelineMapper mapper = TimelineMapper(input.project.clips);
    const RecordingManifest& manifest = input.manifest;

    std::vector<std::string> clips;
    for (const Clip& clip : input.project.clips) clips.push_back(format("%.2f\u2013%.2f", clip.sourceStart, clip.sourceEnd));

    std::vector<std::string> clicks;
    for (const ClickEvent& click : input.cursorLog.clicks) {
        if (clicks.size() >= mostClicks) break;
        if (!isKept(mapper, click.t)) continue;
        clicks.push_back(format("%.2fs (%.3f, %.3f)%s", click.t, click.x, click.y, click.button != 0 ? " right" : ""));
    }

    std::vector<std::string> scrolls;
    for (const auto& [start, end] : scrollRanges(input.cursorLog)) scrolls.push_back(format("%.1f\u2013%.1fs", start, end));

    std::vector<std::string> typing;
    for (const TypingSuggestion& burst : TypingDetector::detect(input.keyEvents))
        typing.push_back(format("%.1f\u2013%.1fs", burst.range.start, burst.range.end));

    const std::vector<std::string> keys = shortcutEntries(input.keyEvents, mapper, mostShortcuts, "%.2fs ");

    std::string app;
    if (manifest.source.appName) app = " (" + *manifest.source.appName + ")";

    std::vector<std::string> lines = {
        "You are editing a screen recording into a polished product demo. Decide where the video should zoom in, "
        "so that viewers can read and follow the important moments, and stays wide when the whole screen matters.",
        "",
        "Recording: " + std::to_string(static_cast<long long>(std::trunc(manifest.source.pointSize.width))) + "\u00d7" +
            std::to_string(static_cast<long long>(std::trunc(manifest.source.pointSize.height))) + " points, " +
            format("%.1f", manifest.duration) + " seconds, source: " + std::string(toString(manifest.source.kind)) + app +
            ".",
        "Kept footage (seconds, the rest was cut): " + joined(clips, ", "),
        "All times below and in your answer are seconds of the original recording. Coordinates are fractions of the "
        "frame: x from the left, y from the top.",
        "",
        "Clicks: " + orNone(clicks, "; "),
        "Scrolling: " + orNone(scrolls, ", "),
        "Typing (timing only): " + orNone(typing, ", "),
        "Keyboard shortcuts: " + orNone(keys, "; "),
        "Cursor position about twice a second (t, x, y): " + cursorSamples(input.cursorLog, manifest.duration),
        "",
        std::to_string(frameCount) + " frames follow, each labelled with its time.",
        "",
        "Guidelines:",
        "- Zoom on moments of focused action: clicking controls, filling fields, reading a result, a menu or dialog "
        "appearing.",
        "- Aim at the area the viewer should look at, which is often but not always where the click is.",
        "- Stay zoomed out while the cursor travels far, during scrolling of whole pages, and when the whole layout "
        "matters.",
        "- Prefer fewer, longer zooms over many short ones. Don't zoom out for less than about 1.5 s between two zooms "
        "nearby: merge them.",
        "- Zooms must not overlap and must lie within kept footage. Typical length 2\u20138 s.",
        "- Use follow_cursor for zooms where the action moves, such as dragging or working along a form.",
        "Return JSON matching the schema.",
    };
    return joined(lines, "\n");
}

const OrderedJson& AIZoomPrompt::responseSchema() {
    static const OrderedJson schema = [] {
        OrderedJson zoomProperties = OrderedJson::object();
        zoomProperties["start"] =
            field("NUMBER", "Seconds. Begin about 0.6 to 1 s before the action, so the zoom lands as it happens.");
        zoomProperties["end"] =
            field("NUMBER", "Seconds. Hold long enough to see the result, usually 1.5 to 2.5 s after it.");
        zoomProperties["level"] = field("NUMBER", "Magnification, 1.3 to 3. Larger for small text or controls.");
        zoomProperties["x"] =
            field("NUMBER", "Horizontal center of interest, 0 = left edge, 1 = right edge of the frame.");
        zoomProperties["y"] = field("NUMBER", "Vertical center of interest, 0 = top edge, 1 = bottom edge of the frame.");
        zoomProperties["follow_cursor"] =
            field("BOOLEAN", "True if the action moves around and the camera should follow the cursor.");
        zoomProperties["reason"] = field("STRING", "A few words on why this moment matters.");
        OrderedJson zoom = OrderedJson::object();
        zoom["type"] = "OBJECT";
        zoom["properties"] = zoomProperties;
        zoom["required"] = {"start", "end", "level", "x", "y", "follow_cursor", "reason"};

        OrderedJson zooms = OrderedJson::object();
        zooms["type"] = "ARRAY";
        zooms["items"] = zoom;
        OrderedJson properties = OrderedJson::object();
        properties["summary"] = field("STRING", "One sentence on what the recording shows.");
        properties["zooms"] = zooms;
        OrderedJson root = OrderedJson::object();
        root["type"] = "OBJECT";
        root["properties"] = properties;
        root["required"] = {"zooms"};
        return root;
    }();
    return schema;
}

// --- Chapter planner ------------------------------------------------------------------

std::vector<double> AIChapterPrompt::sampleTimes(const TimelineMapper& mapper) {
    const double duration = mapper.outputDuration();
    std::vector<double> times;
    for (std::size_t i = 0; i < frameCount; ++i)
        times.push_back(mapper.sourceAtOutput((static_cast<double>(i) + 0.5) * duration / frameCount).time);
    return times;
}

int AIChapterPrompt::chapterCount(double outputDuration) {
    return static_cast<int>(std::clamp<double>(std::round(outputDuration / 50), 2, 10));
}

std::string AIChapterPrompt::prompt(const AIPromptInput& input, const std::vector<ElementHit>& elements,
                                    std::size_t frames) {
    const TimelineMapper mapper = TimelineMapper(input.project.clips);
    const double duration = mapper.outputDuration();

    std::vector<std::string> clips;
    for (const Clip& clip : input.project.clips) clips.push_back(format("%.1f\u2013%.1f", clip.sourceStart, clip.sourceEnd));

    std::vector<std::string> narration;
    if (input.project.transcript) {
        std::vector<const TranscriptWord*> words;
        for (const TranscriptWord& word : input.project.transcript->words)
            if (!word.isDeleted && isKept(mapper, word.start)) words.push_back(&word);
        for (std::size_t i = 0; i < words.size() && narration.size() < mostNarrationLines; i += wordsPerLine) {
            std::string line = format("[%.1f] ", words[i]->start);
            for (std::size_t k = i; k < std::min(words.size(), i + wordsPerLine); ++k) {
                if (k > i) line += ' ';
                line += words[k]->text;
            }
            narration.push_back(std::move(line));
        }
    }

    std::vector<std::string> clicks;
    for (const ClickEvent& click : input.cursorLog.clicks) {
        if (clicks.size() >= mostClicks) break;
        if (click.button != 0 || !isKept(mapper, click.t)) continue;
        const auto hit = ElementHit::nearest(click.t, elements, elementWindow);
        if (hit && hit->label) {
            clicks.push_back(format("%.1fs \u201c", click.t) + *hit->label + "\u201d (" +
                             GuideStepBuilder::humanRole(hit->role) + ")");
        } else {
            clicks.push_back(format("%.1fs (%.2f, %.2f)", click.t, click.x, click.y));
        }
    }

    const std::vector<std::string> keys = shortcutEntries(input.keyEvents, mapper, mostShortcuts, "%.1fs ");

    std::vector<std::string> lines = {
        "You are preparing a screen recording for publishing. Split it into chapters, and write a title and a short "
        "summary.",
        "Kept footage (seconds of the original recording; the rest was cut): " + joined(clips, ", ") +
            ". The finished video is " + format("%.0f", duration) + " seconds long.",
        "All times in your answer are seconds of the original recording, within kept footage.",
        "Narration:",
        narration.empty() ? std::string("(no narration)") : joined(narration, "\n"),
        "Clicks, with the control's name where known: " + orNone(clicks, "; "),
        "Keyboard shortcuts: " + orNone(keys, "; "),
        std::to_string(frames) + " frames follow, each labelled with its time.",
        "Guidelines:",
        "- About " + std::to_string(chapterCount(duration)) +
            " chapters. Each covers one task or idea, and starts where that task starts.",
        "- The first chapter starts at the start of the kept footage.",
        "- Chapter titles name what happens, not \"Part 2\". No numbering, no trailing punctuation.",
        "- The title is specific to this recording. The summary is plain and factual, with no hype.",
        "- thumbnail_time is a moment with the key screen visible and nothing half-loaded.",
        "Return JSON matching the schema.",
    };
    return joined(lines, "\n");
}

const OrderedJson& AIChapterPrompt::responseSchema() {
    static const OrderedJson schema = [] {
        OrderedJson itemProperties = OrderedJson::object();
        itemProperties["start"] = field("NUMBER", "Seconds where this chapter begins.");
        itemProperties["title"] = field("STRING", "2 to 6 words naming the task, like \"Invite a teammate\".");
        OrderedJson item = OrderedJson::object();
        item["type"] = "OBJECT";
        item["properties"] = itemProperties;
        item["required"] = {"start", "title"};

        OrderedJson chapters = OrderedJson::object();
        chapters["type"] = "ARRAY";
        chapters["items"] = item;
        OrderedJson properties = OrderedJson::object();
        properties["title"] = field("STRING", "A clear video title, under 70 characters, in sentence case.");
        properties["summary"] = field("STRING", "Two or three plain sentences describing what the viewer will learn.");
        properties["thumbnail_time"] = field("NUMBER", "Seconds. The single most representative, readable moment.");
        properties["chapters"] = chapters;
        OrderedJson root = OrderedJson::object();
        root["type"] = "OBJECT";
        root["properties"] = properties;
        root["required"] = {"title", "summary", "chapters"};
        return root;
    }();
    return schema;
}

}  // namespace qm
