#include "app/shell/ai_modes.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>

#include "ai/loopback_server.hpp"
#include "support/child_program.hpp"
#include "support/export_test_support.hpp"
#include "support/scoped_environment.hpp"

namespace qm {
namespace {

using test::FakeClock;
using test::LoopbackServer;
using test::Recorded;
using test::Reply;

// The lines a mode printed, tag and text together.
struct Lines {
    std::vector<std::string> all;
    AILinePrinter printer() {
        return [this](std::string_view tag, std::string_view text) { all.push_back(std::string(tag) + std::string(text)); };
    }
};

std::string zoomAnswer() {
    const nlohmann::json plan = {
        {"summary", "Opens the menu."},
        {"zooms",
         {{{"start", 0.2}, {"end", 1.6}, {"level", 2.24}, {"x", 0.3}, {"y", 0.4}, {"follow_cursor", false},
           {"reason", "Menu\nopens"}}}}};
    return "```json\n" + plan.dump() + "\n```";
}

std::string chapterAnswer(bool thumbnail) {
    nlohmann::json plan = {{"title", "Sample walkthrough"},
                           {"summary", "Shows the sample."},
                           {"chapters", {{{"start", 0}, {"title", "Open the board"}}}}};
    if (thumbnail) plan["thumbnail_time"] = 1.25;
    return plan.dump();
}

// A service that answers every zoom job with `zooms` and every chapter job with `chapters`
// (a refusal when empty).
void serve(LoopbackServer& server, std::string zooms, std::string chapters) {
    server.script([zooms, chapters](const Recorded& r) -> Reply {
        if (r.path == "/v1/installs") return {201, R"({"token":"T"})"};
        if (r.path == "/v1/ai/jobs") {
            const std::string task = nlohmann::json::parse(r.body)["task"];
            if (task == "chapters" && chapters.empty()) return {500, R"({"error":"Chapters are off today."})"};
            return {202, nlohmann::json{{"jobId", task}}.dump()};
        }
        const std::string text = r.path == "/v1/ai/jobs/zooms" ? zooms : chapters;
        return {200, nlohmann::json{{"status", "done"}, {"text", text}, {"model", "test-model"}}.dump()};
    });
}

// SIGTERM while an AI mode waits for the service: the run ends at once with one error line and
// status 1, and the check's own sample package does not stay behind.
TEST(AIModes, ASignalEndsARunWithItsLineAndLeavesNothing) {
    testing::TempFolder folder;
    const auto package = testing::copyOfFixture(folder.path());
    const auto temporary = folder.path() / "tmp";
    std::filesystem::create_directories(temporary);
    LoopbackServer server;
    server.script([](const Recorded& r) -> Reply {
        if (r.path == "/v1/installs") return {201, R"({"token":"T"})"};
        if (r.path == "/v1/ai/jobs") return {202, R"({"jobId":"J"})"};
        return {200, R"({"status":"running"})"};
    });
    const std::string bin = QM_BIN_DIR;
    const std::vector<std::vector<std::string>> runs = {{bin + "/quillmere", "--ai-zooms", package.string()},
                                                        {bin + "/quillmere", "--check-ai"}};
    for (const auto& arguments : runs) {
        SCOPED_TRACE(arguments[1]);
        const auto before = server.requests().size();
        const auto submitted = [&] {
            const auto requests = server.requests();
            for (std::size_t i = before; i < requests.size(); ++i)
                if (requests[i].path == "/v1/ai/jobs") return true;
            return false;
        };
        testing::ChildProgram program(arguments, false,
                                      {"QUILLMERE_API_URL=" + server.url(), "TMPDIR=" + temporary.string(),
                                       "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (folder.path() / "no-bus").string()});
        ASSERT_TRUE(testing::waitFor(submitted)) << "the job was never sent";
        program.signal(SIGTERM);
        const testing::Finished done = program.wait();
        ASSERT_TRUE(WIFEXITED(done.status));
        EXPECT_EQ(WEXITSTATUS(done.status), 1);
        EXPECT_TRUE(done.output.ends_with("AI_ERROR The AI request was stopped by SIGTERM.\n")) << done.output;
        EXPECT_TRUE(std::filesystem::is_empty(temporary)) << "the check's sample package stayed";
    }
}

TEST(AIModes, ZoomsAndChaptersPrintTheirLinesAndChangeNothing) {
    testing::TempFolder folder;
    const auto package = testing::copyOfFixture(folder.path());
    const auto projectBefore = ProjectPackage(package).loadProject();
    auto clock = std::make_shared<FakeClock>();
    LoopbackServer server(clock.get());
    serve(server, zoomAnswer(), chapterAnswer(false));
    const auto env = test::loopbackEnvironment(server.url(), clock);

    Lines zooms;
    EXPECT_TRUE(runAIZoomsMode(package, env, zooms.printer()));
    EXPECT_EQ(zooms.all, (std::vector<std::string>{
                             "AI_STATUS Looking at your recording\u2026",
                             "AI_STATUS Finding the best moments\u2026",
                             "AI_MODEL test-model",
                             "AI_SUMMARY Opens the menu.",
                             "AI_ZOOM 0.20-1.60 2.2x manual focus(0.30,0.40) Menu\\nopens",  // one line whatever the note holds
                         }));

    Lines chapters;
    EXPECT_TRUE(runAIChaptersMode(package, env, chapters.printer()));
    EXPECT_EQ(chapters.all, (std::vector<std::string>{
                                "AI_STATUS Watching your recording\u2026",
                                "AI_STATUS Writing chapters\u2026",
                                "AI_TITLE Sample walkthrough",
                                "AI_SUMMARY Shows the sample.",
                                "AI_THUMBNAIL none",
                                "AI_CHAPTER 0.00 Open the board",
                            }));
    EXPECT_EQ(ProjectPackage(package).loadProject(), projectBefore);

    // No summary and no usable zoom: the summary line ends after its blank and no zoom line follows.
    serve(server, R"({"zooms": [{"start": 5, "end": 4}]})", chapterAnswer(true));
    Lines bare;
    EXPECT_TRUE(runAIZoomsMode(package, env, bare.printer()));
    EXPECT_EQ(std::vector<std::string>(bare.all.begin() + 2, bare.all.end()),
              (std::vector<std::string>{"AI_MODEL test-model", "AI_SUMMARY "}));
    Lines thumb;
    EXPECT_TRUE(runAIChaptersMode(package, env, thumb.printer()));
    EXPECT_EQ(thumb.all[4], "AI_THUMBNAIL 1.25");
}

TEST(AIModes, FailuresPrintOneErrorLine) {
    testing::TempFolder folder;
    auto clock = std::make_shared<FakeClock>();
    std::string closed;
    {
        LoopbackServer gone(clock.get());
        closed = gone.url();
    }
    const auto offline = test::loopbackEnvironment(closed, clock);
    Lines down;
    EXPECT_FALSE(runAIZoomsMode(testing::copyOfFixture(folder.path()), offline, down.printer()));
    ASSERT_EQ(down.all.size(), 3u);
    EXPECT_EQ(down.all[2], "AI_ERROR Couldn\u2019t reach Quillmere\u2019s AI service. Check your internet connection.");

    Lines missing;
    EXPECT_FALSE(runAIChaptersMode(folder.path() / "nothing.qmproj", offline, missing.printer()));
    ASSERT_EQ(missing.all.size(), 1u);
    EXPECT_EQ(missing.all[0].rfind("AI_ERROR ", 0), 0u);
}

TEST(AIModes, CheckReportsEachPlannerAndRemovesItsSample) {
    // A temporary folder of the test's own, so that other programs' checks running beside it
    // cannot add or remove samples under its eyes.
    testing::TempFolder temporaries;
    const testing::ScopedEnvironment privateTemporaries("TMPDIR", temporaries.path().c_str());
    const auto leftovers = [&] {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(temporaries.path()))
            count += entry.path().filename().string().rfind("AI Check ", 0) == 0;
        return count;
    };
    auto clock = std::make_shared<FakeClock>();
    LoopbackServer server(clock.get());
    serve(server, zoomAnswer(), "");
    Lines lines;
    EXPECT_FALSE(runAICheckMode(test::loopbackEnvironment(server.url(), clock), lines.printer()));
    ASSERT_EQ(lines.all.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines.all[0], std::regex("AI_ZOOMS model=test-model zooms=1 seconds=[0-9]+\\.[0-9]")))
        << lines.all[0];
    EXPECT_EQ(lines.all[1], "AI_ERROR Chapters are off today.");
    EXPECT_EQ(leftovers(), 0u);
}

}  // namespace
}  // namespace qm

#include "app/editor/ai_chapter_writer.hpp"

namespace qm {
namespace {

// The editor's chapter writer asks the service through the chapter planner.
TEST(AIChapterWriterTest, WritesThePlanOfTheOpenRecording) {
    auto clock = std::make_shared<FakeClock>();
    LoopbackServer server(clock.get());
    serve(server, zoomAnswer(), chapterAnswer(true));
    const auto assets = std::make_shared<const RecordingAssets>(ProjectPackage(testing::exportFixturePackage()));
    AIChapterWriter writer(assets, test::loopbackEnvironment(server.url(), clock));
    EXPECT_EQ(writer.stillFrameCount(), 14);
    std::vector<std::string> progress;
    const AIChapterPlan plan = writer.plan(assets->package().loadProject(), {},
                                           [&](const std::string& text) { progress.push_back(text); });
    EXPECT_EQ(plan.title, "Sample walkthrough");
    EXPECT_EQ(plan.thumbnailTime, 1.25);
    EXPECT_EQ(progress, (std::vector<std::string>{"Watching your recording\u2026", "Writing chapters\u2026"}));
}

}  // namespace
}  // namespace qm
