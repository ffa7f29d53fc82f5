#include "ai/ai_planners.hpp"

#include <gtest/gtest.h>

#include <QImage>

#include <nlohmann/json.hpp>
#include <random>

#include "ai/frame_images.hpp"
#include "platform/media/video_reader.hpp"
#include "core/ai/ai_prompts.hpp"
#include "loopback_server.hpp"
#include "support/export_test_support.hpp"
#include "core/motion/timeline_mapper.hpp"

namespace qm {
namespace {

using test::FakeClock;
using test::LoopbackServer;
using test::Recorded;
using test::Reply;

struct SampleProject {
    std::shared_ptr<const RecordingAssets> assets =
        std::make_shared<const RecordingAssets>(ProjectPackage(testing::exportFixturePackage()));
    Project project = assets->package().loadProject();
};

// A service that keeps the job it was sent and answers it with `text`.
struct Service {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    LoopbackServer server{clock.get()};
    nlohmann::json job;
    explicit Service(std::string text) {
        server.script([this, text](const Recorded& r) -> Reply {
            if (r.path == "/v1/installs") return {201, R"({"token":"T"})"};
            if (r.path == "/v1/ai/jobs") {
                job = nlohmann::json::parse(r.body);
                return {202, R"({"jobId":"J"})"};
            }
            return {200, nlohmann::json{{"status", "done"}, {"text", text}, {"model", "m"}}.dump()};
        });
    }
    AIServiceClient client() { return AIServiceClient(test::loopbackEnvironment(server.url(), clock)); }
};

// The sample project at its full length (small frames, no camera or sound, to be quick).
std::filesystem::path fullLengthSample() {
    static testing::TempFolder folder;
    static const std::filesystem::path path = [] {
        DemoProjectOptions options;
        options.width = 320;
        options.height = 200;
        options.includeCamera = options.includeMic = options.includeSystemAudio = false;
        return DemoProjectFactory::create(folder.path() / "sample.qmproj", options).url;
    }();
    return path;
}

TEST(AIChapterPlannerTest, RequestBodyOnTheSampleProject) {
    SampleProject sample{std::make_shared<const RecordingAssets>(ProjectPackage(fullLengthSample()))};
    sample.project = sample.assets->package().loadProject();
    Service service(R"({"title":"T","summary":"S","chapters":[{"start":0,"title":"Start"}]})");
    std::vector<std::string> progress;
    const AIChapterPlanner planner{sample.project, sample.assets, sample.assets->package().loadElements(),
                                   [&](const std::string& text) { progress.push_back(text); }};
    auto client = service.client();
    const AIChapterPlan plan = planner.plan(client);
    EXPECT_EQ(plan.title, "T");
    EXPECT_EQ(progress, (std::vector<std::string>{"Watching your recording\u2026", "Writing chapters\u2026"}));

    const nlohmann::json& job = service.job;
    EXPECT_EQ(job["task"], "chapters");
    const auto& request = job["request"];
    EXPECT_EQ(request["generationConfig"]["temperature"], 0.4);
    EXPECT_EQ(request["generationConfig"]["responseMimeType"], "application/json");
    EXPECT_EQ(request["generationConfig"]["responseSchema"], nlohmann::json::parse(R"({
      "type": "OBJECT",
      "properties": {
        "title": {"type": "STRING", "description": "A clear video title, under 70 characters, in sentence case."},
        "summary": {"type": "STRING", "description": "Two or three plain sentences describing what the viewer will learn."},
        "thumbnail_time": {"type": "NUMBER", "description": "Seconds. The single most representative, readable moment."},
        "chapters": {"type": "ARRAY", "items": {
          "type": "OBJECT",
          "properties": {
            "start": {"type": "NUMBER", "description": "Seconds where this chapter begins."},
            "title": {"type": "STRING", "description": "2 to 6 words naming the task, like \"Invite a teammate\"."}},
          "required": ["start", "title"]}}},
      "required": ["title", "summary", "chapters"]})"));
    const auto& parts = request["contents"][0]["parts"];
    EXPECT_EQ(request["contents"][0]["role"], "user");
    ASSERT_EQ(parts.size(), 1u + 2u * 14u);
    const std::string expectedPrompt =
        "You are preparing a screen recording for publishing. Split it into chapters, and write a title and a short "
        "summary.\n"
        "Kept footage (seconds of the original recording; the rest was cut): 0.0\u201314.0. The finished video is 14 "
        "seconds long.\n"
        "All times in your answer are seconds of the original recording, within kept footage.\n"
        "Narration:\n"
        "(no narration)\n"
        "Clicks, with the control's name where known: 2.5s \u201cTasks\u201d (button); 3.7s \u201cRoadmap\u201d "
        "(button); 8.0s \u201cNotes\u201d (text field); 11.5s \u201cShare\u201d (button)\n"
        "Keyboard shortcuts: 5.0s Ctrl+S; 6.2s Ctrl+Shift+K\n"
        "14 frames follow, each labelled with its time.\n"
        "Guidelines:\n"
        "- About 2 chapters. Each covers one task or idea, and starts where that task starts.\n"
        "- The first chapter starts at the start of the kept footage.\n"
        "- Chapter titles name what happens, not \"Part 2\". No numbering, no trailing punctuation.\n"
        "- The title is specific to this recording. The summary is plain and factual, with no hype.\n"
        "- thumbnail_time is a moment with the key screen visible and nothing half-loaded.\n"
        "Return JSON matching the schema.";
    EXPECT_EQ(parts[0]["text"], expectedPrompt);
    const auto times = AIChapterPrompt::sampleTimes(TimelineMapper(sample.project.clips));
    for (std::size_t i = 0; i < 14; ++i) {
        char label[40];
        std::snprintf(label, sizeof label, "Frame at t=%.2fs", times[i]);
        EXPECT_EQ(parts[1 + 2 * i]["text"], label);
        const auto& image = parts[2 + 2 * i]["inline_data"];
        EXPECT_EQ(image["mime_type"], "image/jpeg");
        const QByteArray jpeg = QByteArray::fromBase64(QByteArray::fromStdString(image["data"].get<std::string>()));
        QImage decoded;
        ASSERT_TRUE(decoded.loadFromData(jpeg, "JPEG"));
        EXPECT_EQ(decoded.size(), QSize(320, 200));  // within 900 × 900: not scaled
    }
}

TEST(AIZoomPlannerTest, SamplesKeptFramesAndReturnsThePlanWithItsModel) {
    SampleProject sample;
    Service service("```json\n{\"zooms\":[{\"start\":0.2,\"end\":1.5}],\"summary\":\"S\"}\n```");
    const AIZoomPlanner planner{sample.project, sample.assets, {}};
    auto client = service.client();
    const auto [plan, model] = planner.plan(client);
    EXPECT_EQ(model, "m");
    ASSERT_EQ(plan.zooms.size(), 1u);
    EXPECT_EQ(plan.summary, "S");

    const auto expected = AIZoomPrompt::sampleTimes(TimelineMapper(sample.project.clips), sample.assets->cursorLog().clicks);
    const auto frames = planner.sampleFrames();
    ASSERT_EQ(frames.size(), expected.size());
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].time, expected[i]);
    const auto& parts = service.job["request"]["contents"][0]["parts"];
    EXPECT_EQ(parts.size(), 1 + 2 * frames.size());
    EXPECT_EQ(service.job["task"], "zooms");
    EXPECT_EQ(service.job["request"]["generationConfig"]["temperature"], 0.3);
    EXPECT_NE(parts[0]["text"].get<std::string>().find(std::to_string(frames.size()) + " frames follow"),
              std::string::npos);
}

TEST(AIZoomPlannerTest, WithoutAScreenVideoTheRequestCarriesThePromptAlone) {
    testing::TempFolder folder;
    const auto package = testing::copyOfFixture(folder.path());
    const auto assets = std::make_shared<const RecordingAssets>(ProjectPackage(package));
    std::filesystem::remove(*assets->urlForVideo(assets->manifest().tracks.screen));
    Service service(R"({"zooms":[]})");
    const AIZoomPlanner planner{ProjectPackage(package).loadProject(), assets, {}};
    auto client = service.client();
    planner.plan(client);
    const auto& parts = service.job["request"]["contents"][0]["parts"];
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_NE(parts[0]["text"].get<std::string>().find("\n0 frames follow"), std::string::npos);
}

// Stills of pure noise barely compress: the budget lowers their quality pass by pass and then
// thins them.
TEST(FrameBudgetTest, LargeNoisyFramesAreReencodedThenThinned) {
    std::mt19937 random(7);
    std::vector<AIFrame> frames;
    for (int i = 0; i < 14; ++i) {
        QImage noise(1024, 1024, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(noise.scanLine(y));
            for (int x = 0; x < noise.width(); ++x) line[x] = 0xff000000u | (random() & 0xffffffu);
        }
        frames.push_back({i * 0.5, *encodeJpeg(noise, 0.6)});
    }
    const std::size_t before = AIRequest::base64Size(frames);
    ASSERT_GT(before, AIRequest::uploadBudget);
    const auto fitted = AIRequest::fitFramesToBudget(frames, AIRequest::uploadBudget, reencodeJpeg);
    EXPECT_LE(AIRequest::base64Size(fitted), AIRequest::uploadBudget);
    EXPECT_LT(fitted.size(), frames.size());
    EXPECT_LT(fitted[0].jpeg.size(), frames[0].jpeg.size());  // re-encoded before thinning
    // Thinning keeps the frames at even positions, step after step, times unchanged.
    std::vector<double> kept;
    for (const AIFrame& frame : frames) kept.push_back(frame.time);
    while (kept.size() > fitted.size()) {
        std::vector<double> half;
        for (std::size_t i = 0; i < kept.size(); i += 2) half.push_back(kept[i]);
        kept = half;
    }
    std::vector<double> times;
    for (const AIFrame& frame : fitted) times.push_back(frame.time);
    EXPECT_EQ(times, kept);
    std::printf("noise frames: %zu at %zu chars -> %zu at %zu chars\n", frames.size(), before, fitted.size(),
                AIRequest::base64Size(fitted));
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// Whether a still was reached by decoding forward or by seeking, it is the picture on screen
// at its time.
TEST(GrabFramesTest, ForwardReadingAndSeekingGiveTheSamePictures) {
    const RecordingAssets assets{ProjectPackage(fullLengthSample())};
    const auto video = *assets.urlForVideo(assets.manifest().tracks.screen);
    const std::vector<double> times = {0.2, 0.25, 1.0, 2.5, 7.0, 7.04, 13.9};
    const auto frames = grabFrames(video, times, 1024, 0.6);
    ASSERT_EQ(frames.size(), times.size());
    for (std::size_t i = 0; i < times.size(); ++i) {
        VideoReader reader(video);
        reader.seek(times[i]);
        const auto frame = reader.nextFrame();
        ASSERT_TRUE(frame);
        const QImage picture(frame->pixels->bytes.data(), frame->pixels->width, frame->pixels->height,
                             static_cast<qsizetype>(frame->pixels->bytesPerRow), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(frames[i].jpeg, *encodeJpeg(picture, 0.6)) << times[i];
        EXPECT_EQ(frames[i].time, times[i]);
    }
    EXPECT_TRUE(grabFrames("/nonexistent/screen.mov", times, 1024, 0.6).empty());
}

}  // namespace
}  // namespace qm
