#include "core/ai/ai_prompts.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "test_builders.hpp"
#include "core/motion/timeline_mapper.hpp"
#include "core/package/cursor_log.hpp"
#include "core/package/element_log.hpp"
#include "core/package/key_log.hpp"

namespace qm {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

CursorEvent event(double t, CursorEvent::Kind kind, float x = 0.5f, float y = 0.5f, std::uint8_t button = 0) {
    return CursorEvent{.t = t, .x = x, .y = y, .kind = kind, .button = button};
}

std::vector<ClickEvent> clicksAt(const std::vector<double>& times) {
    std::vector<ClickEvent> clicks;
    for (const double t : times) clicks.push_back({t, 0.5, 0.5, 0});
    return clicks;
}

KeyEvent key(double t, std::string name, std::vector<std::string> mods) {
    return KeyEvent{.t = t, .key = std::move(name), .mods = std::move(mods)};
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

RecordingManifest manifestOf(double duration, std::optional<std::string> app = std::nullopt) {
    RecordingManifest manifest;
    manifest.duration = duration;
    manifest.source.kind = RecordingManifest::SourceKind::window;
    manifest.source.appName = std::move(app);
    manifest.source.pointSize = {1440.9, 900.2};
    return manifest;
}

TEST(AIZoomSampleTimesTest, EvenFramesFollowTheOutputDuration) {
    EXPECT_THAT(AIZoomPrompt::sampleTimes(TimelineMapper({clip(0, 3)}), {}), ElementsAre(0.4, 1.1, 1.9, 2.6));
    EXPECT_EQ(AIZoomPrompt::sampleTimes(TimelineMapper({clip(0, 60)}), {}).size(), 26u);
    // Spaced in output time: the cut 10...50 is never sampled, the 2x clip gets half the frames.
    for (const double t : AIZoomPrompt::sampleTimes(TimelineMapper({clip(0, 10), clip(50, 70, 2)}), {}))
        EXPECT_TRUE(t < 10 || t >= 50) << t;
}

TEST(AIZoomSampleTimesTest, ClickFramesAreStridedRoundedAndCapped) {
    const TimelineMapper mapper({clip(0, 60), clip(80, 100)});
    // A click at 4.93 gives 5.08, rounded to 5.1; clicks in the cut 60...80 give nothing; a click
    // less than 0.15 s before the end of kept footage gives no frame either.
    const auto times = AIZoomPrompt::sampleTimes(mapper, clicksAt({4.93, 65, 59.9}));
    EXPECT_THAT(times, ::testing::Contains(5.1));
    for (const double t : times) EXPECT_FALSE(t >= 60 && t < 80) << t;
    EXPECT_EQ(times.size(), 27u);

    // 26 even frames and 10 clicks: all 10 added.
    std::vector<double> ten;
    for (int i = 0; i < 10; ++i) ten.push_back(0.05 + i * 7.3);  // no tenth shared with an even frame
    EXPECT_EQ(AIZoomPrompt::sampleTimes(TimelineMapper({clip(0, 80)}), clicksAt(ten)).size(), 36u);

    // 26 even frames and 100 clicks: stride 7 adds 15; only the earliest 40 survive.
    std::vector<double> hundred;
    for (int i = 0; i < 100; ++i) hundred.push_back(0.32 + i * 0.79);
    const auto capped = AIZoomPrompt::sampleTimes(TimelineMapper({clip(0, 80)}), clicksAt(hundred));
    EXPECT_EQ(capped.size(), 40u);
    EXPECT_TRUE(std::is_sorted(capped.begin(), capped.end()));
    const auto all = [&] {
        // The same list with no cap, rebuilt here from the rule: the cap drops the latest times.
        std::vector<double> t = AIZoomPrompt::sampleTimes(TimelineMapper({clip(0, 80)}), {});
        for (std::size_t i = 0; i < hundred.size(); i += 7) t.push_back(std::round((hundred[i] + 0.15) * 10) / 10);
        std::sort(t.begin(), t.end());
        t.erase(std::unique(t.begin(), t.end()), t.end());
        return t;
    }();
    EXPECT_EQ(capped, std::vector<double>(all.begin(), all.begin() + 40));

    // Two clicks landing on the same tenth give one frame.
    const auto twins = AIZoomPrompt::sampleTimes(TimelineMapper({clip(0, 3)}), clicksAt({1.51, 1.53}));
    EXPECT_EQ(twins.size(), 5u);
}

TEST(AIZoomPromptTest, ScrollRangesAndCursorSamples) {
    const CursorLog scrolls({event(1.0, CursorEvent::Kind::scroll), event(1.5, CursorEvent::Kind::scroll),
                             event(2.0, CursorEvent::Kind::scroll), event(5.0, CursorEvent::Kind::scroll),
                             event(8.0, CursorEvent::Kind::scroll), event(8.1, CursorEvent::Kind::scroll)});
    EXPECT_THAT(AIZoomPrompt::scrollRanges(scrolls), ElementsAre(std::pair(1.0, 2.0)));
    EXPECT_EQ(AIZoomPrompt::cursorSamples(scrolls, 10), "not recorded");

    std::vector<CursorEvent> moves;
    for (int i = 0; i <= 1800 * 10; ++i) moves.push_back(event(i / 10.0, CursorEvent::Kind::move, 0.25f, 0.125f));
    const auto samples = linesOf(AIZoomPrompt::cursorSamples(CursorLog(moves), 1800));
    ASSERT_EQ(samples.size(), 1u);
    std::stringstream in(samples[0]);
    std::vector<double> times;
    for (std::string sample; in >> sample;) times.push_back(std::stod(sample.substr(0, sample.find(','))));
    ASSERT_GT(times.size(), 800u);
    for (std::size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 2.0 - 1e-9);
    EXPECT_EQ(AIZoomPrompt::cursorSamples(CursorLog({event(0.04, CursorEvent::Kind::move, 0.25f, 0.125f)}), 1),
              "0.0,0.25,0.12");
}

TEST(AIZoomPromptTest, DescribesTheRecordingLineByLine) {
    const Project project = projectWith({clip(0, 20), clip(30, 40)}, 40);
    const RecordingManifest manifest = manifestOf(40);
    const CursorLog log({event(12.34, CursorEvent::Kind::down, 0.512f, 0.25f, 1),
                         event(12.5, CursorEvent::Kind::down, 0.512f, 0.25f, 0),
                         event(25, CursorEvent::Kind::down, 0.1f, 0.1f, 0)});  // in the cut
    const std::vector<KeyEvent> keys = {key(3, "s", {"ctrl"}), key(25, "z", {"ctrl"}), key(33, "2", {"alt"}),
                                        key(34, "@", {"alt"}), key(35, "a", {"shift"})};
    const auto lines = linesOf(AIZoomPrompt::prompt({project, manifest, log, keys}, 7));
    ASSERT_EQ(lines.size(), 22u);
    EXPECT_EQ(lines[2], "Recording: 1440\u00d7900 points, 40.0 seconds, source: window.");
    EXPECT_EQ(lines[3], "Kept footage (seconds, the rest was cut): 0.00\u201320.00, 30.00\u201340.00");
    EXPECT_EQ(lines[6], "Clicks: 12.34s (0.512, 0.250) right; 12.50s (0.512, 0.250)");
    EXPECT_EQ(lines[7], "Scrolling: none");
    EXPECT_EQ(lines[8], "Typing (timing only): none");
    // Shortcuts from cut footage and characters typed through Alt are not sent.
    EXPECT_EQ(lines[9], "Keyboard shortcuts: 3.00s Ctrl+S; 33.00s Alt+2");
    EXPECT_EQ(lines[10], "Cursor position about twice a second (t, x, y): not recorded");
    EXPECT_EQ(lines[12], "7 frames follow, each labelled with its time.");
    EXPECT_EQ(lines[21], "Return JSON matching the schema.");

    EXPECT_EQ(linesOf(AIZoomPrompt::prompt({project, manifestOf(40, ""), log, {}}, 0))[2],
              "Recording: 1440\u00d7900 points, 40.0 seconds, source: window ().");
    EXPECT_EQ(linesOf(AIZoomPrompt::prompt({project, manifestOf(40, "Files"), log, {}}, 0))[2],
              "Recording: 1440\u00d7900 points, 40.0 seconds, source: window (Files).");
    const auto empty = linesOf(AIZoomPrompt::prompt({projectWith({}, 0), manifestOf(0), CursorLog(), {}}, 0));
    EXPECT_EQ(empty[3], "Kept footage (seconds, the rest was cut): ");
    EXPECT_EQ(empty[6], "Clicks: none");
    EXPECT_EQ(empty[12], "0 frames follow, each labelled with its time.");
}

TEST(AIZoomPromptTest, SchemaRequiresEveryZoomField) {
    const auto& schema = AIZoomPrompt::responseSchema();
    EXPECT_EQ(schema["required"], OrderedJson({"zooms"}));
    const auto& zoom = schema["properties"]["zooms"]["items"];
    EXPECT_EQ(zoom["required"], OrderedJson({"start", "end", "level", "x", "y", "follow_cursor", "reason"}));
    EXPECT_EQ(zoom["properties"]["follow_cursor"]["type"], "BOOLEAN");
    EXPECT_EQ(&schema, &AIZoomPrompt::responseSchema());
}

TEST(SendableShortcutTest, ShortcutsYesTypedCharactersNo) {
    struct Case {
        KeyEvent event;
        bool sendable;
    };
    const Case cases[] = {
        {key(0, "s", {"cmd"}), true},         {key(0, "c", {"ctrl", "shift"}), true},
        {key(0, "f4", {"alt"}), true},        {key(0, "tab", {"alt"}), true},
        {key(0, "f", {"alt"}), true},         {key(0, "@", {"alt"}), false},
        {key(0, "\u20ac", {"alt"}), false},  {key(0, "{", {"alt", "shift"}), false},
        {key(0, "a", {"shift"}), false},      {key(0, "a", {}), false},
        {key(0, "@", {"ctrl", "alt"}), true},
    };
    for (const Case& c : cases) EXPECT_EQ(isSendableShortcut(c.event), c.sendable) << c.event.combo();
}

TEST(AIChapterPromptTest, ChapterCountAndSampleTimes) {
    struct Case {
        double seconds;
        int chapters;
    };
    for (const Case c : {Case{124, 2}, Case{125, 3}, Case{1800, 10}, Case{20, 2}, Case{0, 2}})
        EXPECT_EQ(AIChapterPrompt::chapterCount(c.seconds), c.chapters) << c.seconds;
    const auto times = AIChapterPrompt::sampleTimes(TimelineMapper({clip(0, 14), clip(100, 114)}));
    ASSERT_EQ(times.size(), 14u);
    EXPECT_DOUBLE_EQ(times[0], 1.0);
    EXPECT_DOUBLE_EQ(times[7], 101.0);
}

TEST(AIChapterPromptTest, NarrationClicksAndShortcuts) {
    Project project = projectWith({clip(0, 60), clip(80, 124)}, 130);
    Transcript transcript;
    for (int i = 0; i < 25; ++i) transcript.words.push_back(word("w" + std::to_string(i), 1.04 + i, 1.5 + i));
    transcript.words.push_back(word("cut", 70, 70.5));
    transcript.words.push_back(word("gone", 90, 90.5, true));
    project.transcript = transcript;
    const CursorLog log({event(2, CursorEvent::Kind::down, 0.2f, 0.3f), event(3, CursorEvent::Kind::down, 0.2f, 0.3f, 1),
                         event(4, CursorEvent::Kind::down, 0.123f, 0.456f), event(70, CursorEvent::Kind::down)});
    const std::vector<ElementHit> elements = {{2.05, {}, "AXButton", "Invite"}, {4.1, {}, "AXButton", std::nullopt}};
    const std::vector<KeyEvent> keys = {key(5, "k", {"ctrl"}), key(6, "a", {"shift"}), key(70, "z", {"cmd"})};
    const RecordingManifest manifest = manifestOf(130);
    const auto lines = linesOf(AIChapterPrompt::prompt({project, manifest, log, keys}, elements, 12));
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[1],
              "Kept footage (seconds of the original recording; the rest was cut): 0.0\u201360.0, 80.0\u2013124.0. "
              "The finished video is 104 seconds long.");
    EXPECT_EQ(lines[4], "[1.0] w0 w1 w2 w3 w4 w5 w6 w7 w8 w9");
    EXPECT_EQ(lines[5], "[11.0] w10 w11 w12 w13 w14 w15 w16 w17 w18 w19");
    EXPECT_EQ(lines[6], "[21.0] w20 w21 w22 w23 w24");
    EXPECT_EQ(lines[7], "Clicks, with the control's name where known: 2.0s \u201cInvite\u201d (button); 4.0s (0.12, 0.46)");
    EXPECT_EQ(lines[8], "Keyboard shortcuts: 5.0s Ctrl+K");
    EXPECT_EQ(lines[9], "12 frames follow, each labelled with its time.");
    EXPECT_EQ(lines[11], "- About 2 chapters. Each covers one task or idea, and starts where that task starts.");
    EXPECT_EQ(lines[13], "- Chapter titles name what happens, not \"Part 2\". No numbering, no trailing punctuation.");

    project.transcript.reset();
    const auto bare = linesOf(AIChapterPrompt::prompt({project, manifest, CursorLog(), {}}, {}, 0));
    EXPECT_EQ(bare[4], "(no narration)");
    EXPECT_EQ(bare[5], "Clicks, with the control's name where known: none");
    EXPECT_EQ(bare[6], "Keyboard shortcuts: none");
    EXPECT_EQ(bare[7], "0 frames follow, each labelled with its time.");
}

TEST(AIChapterPromptTest, SchemaKeepsThumbnailOptional) {
    const auto& schema = AIChapterPrompt::responseSchema();
    EXPECT_EQ(schema["required"], OrderedJson({"title", "summary", "chapters"}));
    EXPECT_EQ(schema["properties"]["chapters"]["items"]["properties"]["title"]["description"],
              "2 to 6 words naming the task, like \"Invite a teammate\".");
}

}  // namespace
}  // namespace qm
