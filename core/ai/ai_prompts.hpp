#pragma once
// The texts and sample times of the two AI requests: where the zoom planner and the chapter
// planner take their stills, the prompts that describe the recording, and the response
// schemas. All pure: the planners in ai/ add the images and the network.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "core/ai/ai_protocol.hpp"
#include "core/model/project.hpp"
#include "core/motion/timeline_mapper.hpp"
#include "core/package/cursor_log.hpp"
#include "core/package/element_log.hpp"
#include "core/package/key_log.hpp"
#include "core/package/recording_manifest.hpp"

namespace qm {

// Whether a key event may be described to the service as a shortcut: it holds Ctrl, Alt or
// the command modifier, and it is not a character typed through a third level (Alt alone
// with a key that gives a symbol rather than a letter, digit or named key).
bool isSendableShortcut(const KeyEvent& event);

// What one planner knows of the recording.
struct AIPromptInput {
    const Project& project;
    const RecordingManifest& manifest;
    const CursorLog& cursorLog;
    const std::vector<KeyEvent>& keyEvents;
};

struct AIZoomPrompt {
    static constexpr double outputSecondsPerFrame = 1.5;
    static constexpr std::size_t fewestEvenFrames = 4;
    static constexpr std::size_t mostEvenFrames = 26;
    static constexpr std::size_t mostFrames = 40;
    static constexpr double clickFrameOffset = 0.15;
    static constexpr int largestImage = 1024;
    static constexpr double jpegQuality = 0.6;
    static constexpr std::size_t mostClicks = 300;
    static constexpr double scrollJoinGap = 0.6;
    static constexpr double shortestScroll = 0.2;
    static constexpr std::size_t mostScrollRanges = 80;
    static constexpr std::size_t mostShortcuts = 120;
    static constexpr double temperature = 0.3;

    // Evenly spaced output moments plus moments just after kept clicks, as source times
    // rounded to tenths, without duplicates, ascending, at most 40.
    static std::vector<double> sampleTimes(const TimelineMapper& mapper, const std::vector<ClickEvent>& clicks);
    // Runs of scroll events (gaps under 0.6 s) longer than 0.2 s, at most 80, source seconds.
    static std::vector<std::pair<double, double>> scrollRanges(const CursorLog& log);
    // "t,x,y" of pointer moves at least max(duration / 900, 0.5) s apart, or "not recorded".
    static std::string cursorSamples(const CursorLog& log, double duration);
    static std::string prompt(const AIPromptInput& input, std::size_t frameCount);
    static const OrderedJson& responseSchema();
};

struct AIChapterPrompt {
    static constexpr std::size_t frameCount = 14;
    static constexpr int largestImage = 900;
    static constexpr double jpegQuality = 0.6;
    static constexpr std::size_t mostNarrationLines = 600;
    static constexpr std::size_t wordsPerLine = 10;
    static constexpr std::size_t mostClicks = 200;
    static constexpr std::size_t mostShortcuts = 80;
    static constexpr double elementWindow = 0.12;
    static constexpr double temperature = 0.4;

    // The source times at the middle of 14 equal slices of the edited video.
    static std::vector<double> sampleTimes(const TimelineMapper& mapper);
    // About one chapter per 50 s of the edited video, 2 to 10.
    static int chapterCount(double outputDuration);
    static std::string prompt(const AIPromptInput& input, const std::vector<ElementHit>& elements,
                              std::size_t frameCount);
    static const OrderedJson& responseSchema();
};

}  // namespace qm
