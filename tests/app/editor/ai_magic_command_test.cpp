#include "app/editor/ai_magic_command.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/ai/ai_protocol.hpp"
#include "core/settings/user_defaults.hpp"
#include "support/export_test_support.hpp"
#include "core/editing/ai_zoom_plan.hpp"

namespace qm {
namespace {

// An editor document with an undo history of whole projects.
class FakeDocument : public AIMagicDocument {
public:
    FakeDocument() : assets_(std::make_shared<const RecordingAssets>(ProjectPackage(testing::exportFixturePackage()))) {
        project_ = Project("Demo", 30);
        project_.clips = {Clip{.sourceStart = 0, .sourceEnd = 30}};
        project_.normalize();
    }
    const Project& project() const override { return project_; }
    std::shared_ptr<const RecordingAssets> assets() const override { return assets_; }
    const std::optional<std::string>& aiStatus() const override { return status_; }
    void setAIStatus(std::optional<std::string> status) override {
        status_ = std::move(status);
        statuses.push_back(status_.value_or("(none)"));
    }
    void setNotice(std::string notice) override { notices.push_back(std::move(notice)); }
    void commitUndoable(const Project& before, const Project& after, const std::string& name) override {
        undo.push_back({before, name});
        project_ = after;
    }

    std::vector<std::string> statuses, notices;
    std::vector<std::pair<Project, std::string>> undo;
    Project project_;

private:
    std::shared_ptr<const RecordingAssets> assets_;
    std::optional<std::string> status_;
};

struct Fixture {
    testing::TempFolder folder;
    UserDefaults defaults{folder.path() / "settings.json"};
    FakeDocument document;
    int questions = 0;
    bool consent = true;
    std::string address = "https://ai.example.com/v1";
    // The runs the command started, held until the test ends them.
    std::vector<AIZoomPlanner> planners;
    std::vector<CancellationCheck> cancelChecks;
    std::vector<std::function<void(AIMagicCommand::PlanOutcome)>> pending;

    std::unique_ptr<AIMagicCommand> command() {
        return std::make_unique<AIMagicCommand>(
            document, defaults,
            [this](const AIMagicCommand::ConsentQuestion&) {
                ++questions;
                return consent;
            },
            [this](AIZoomPlanner planner, CancellationCheck isCancelled,
                   std::function<void(AIMagicCommand::PlanOutcome)> done) {
                planners.push_back(std::move(planner));
                cancelChecks.push_back(std::move(isCancelled));
                pending.push_back(std::move(done));
            },
            [this] { return address; });
    }
};

AIZoomPlan planOf(std::vector<std::pair<double, double>> spans) {
    AIZoomPlan plan;
    for (const auto& [start, end] : spans) plan.zooms.push_back({.start = start, .end = end, .reason = "moment"});
    return plan;
}

void settle() { QCoreApplication::processEvents(); }

TEST(AIMagicCommandTest, ConsentIsAskedUntilGivenAndNamesWhatIsSent) {
    Fixture f;
    auto command = f.command();
    f.consent = false;
    command->runAIMagic();
    EXPECT_EQ(f.questions, 1);
    EXPECT_FALSE(f.defaults.contains(AIMagicCommand::consentKey));
    EXPECT_TRUE(f.document.statuses.empty());
    EXPECT_TRUE(f.pending.empty());

    f.consent = true;
    command->runAIMagic();
    EXPECT_EQ(f.questions, 2);
    EXPECT_TRUE(f.defaults.boolean(AIMagicCommand::consentKey));
    f.pending[0]({planOf({}), ""});
    settle();
    command->runAIMagic();
    EXPECT_EQ(f.questions, 2);  // asked once for good
    EXPECT_EQ(f.pending.size(), 2u);

    const auto question = AIMagicCommand::consentQuestion(f.address);
    EXPECT_EQ(question.message, "Send frames of this recording to the AI?");
    for (const char* kind : {"40 still frames", "size and length", "app\u2019s name", "path of the pointer",
                             "where and when you clicked", "keyboard shortcuts", "Typed text is never sent",
                             "this computer", "AI service at ai.example.com"})
        EXPECT_NE(question.informative.find(kind), std::string::npos) << kind;
    EXPECT_EQ(question.confirm, "Continue");
    EXPECT_EQ(question.cancel, "Cancel");
}

// With no service set up nothing could be sent: no consent question, no run, and the notice
// says where to add the address.
TEST(AIMagicCommandTest, WithoutAServiceItSaysWhereToSetOneUp) {
    Fixture f;
    f.address = std::string(AIProtocol::defaultBaseURL);
    auto command = f.command();
    command->runAIMagic();
    EXPECT_EQ(f.questions, 0);
    EXPECT_TRUE(f.pending.empty());
    EXPECT_TRUE(f.document.statuses.empty());
    EXPECT_EQ(f.document.notices, (std::vector<std::string>{std::string(AIProtocol::notSetUpText)}));
    EXPECT_FALSE(f.defaults.boolean(AIMagicCommand::consentKey));
}

TEST(AIMagicCommandTest, RunShowsItsStatusAppliesOneUndoableEditAndCounts) {
    Fixture f;
    f.defaults.set(AIMagicCommand::consentKey, true);
    auto command = f.command();
    command->runAIMagic();
    EXPECT_EQ(f.document.aiStatus(), "Starting\u2026");
    command->runAIMagic();  // while running: nothing new starts
    ASSERT_EQ(f.pending.size(), 1u);
    // The planner works on a copy of the edit.
    EXPECT_EQ(f.planners[0].project, f.document.project());

    f.planners[0].progress("Looking at your recording\u2026");
    f.planners[0].progress("Finding the best moments\u2026");
    f.pending[0]({planOf({{1, 4}}), ""});
    EXPECT_EQ(f.document.aiStatus(), "Starting\u2026");  // everything arrives on the main thread
    settle();
    EXPECT_EQ(f.document.statuses,
              (std::vector<std::string>{"Starting\u2026", "Looking at your recording\u2026",
                                        "Finding the best moments\u2026", "(none)"}));
    EXPECT_EQ(f.document.notices, (std::vector<std::string>{"AI magic placed 1 zoom. Undo with Ctrl+Z."}));
    ASSERT_EQ(f.document.undo.size(), 1u);
    EXPECT_EQ(f.document.undo[0].second, "AI Magic");
    EXPECT_TRUE(f.document.undo[0].first.zooms.empty());  // the whole project as it was

    // The same plan again changes nothing, registers no step, and still counts the AI zooms.
    command->applyAIZoomPlan(planOf({{1, 4}}));
    EXPECT_EQ(f.document.undo.size(), 1u);
    EXPECT_EQ(f.document.notices.back(), "AI magic placed 1 zoom. Undo with Ctrl+Z.");
    command->applyAIZoomPlan(planOf({{1, 4}, {8, 12}, {18, 22}}));
    EXPECT_EQ(f.document.notices.back(), "AI magic placed 3 zooms. Undo with Ctrl+Z.");
    command->applyAIZoomPlan(planOf({}));
    EXPECT_EQ(f.document.notices.back(), "AI magic didn't find any moments to zoom on.");
}

TEST(AIMagicCommandTest, FailureLeavesTheProjectAndShowsTheErrorText) {
    Fixture f;
    f.defaults.set(AIMagicCommand::consentKey, true);
    auto command = f.command();
    const Project before = f.document.project();
    command->runAIMagic();
    f.pending[0]({std::nullopt, "Couldn\u2019t reach Quillmere\u2019s AI service. Check your internet connection."});
    settle();
    EXPECT_EQ(f.document.aiStatus(), std::nullopt);
    EXPECT_EQ(f.document.notices.back(), "Couldn\u2019t reach Quillmere\u2019s AI service. Check your internet connection.");
    EXPECT_EQ(f.document.project(), before);
    EXPECT_TRUE(f.document.undo.empty());
}

TEST(AIMagicCommandTest, AResultAfterTheDocumentClosedIsDropped) {
    Fixture f;
    f.defaults.set(AIMagicCommand::consentKey, true);
    auto command = f.command();
    command->runAIMagic();
    f.planners[0].progress("Finding the best moments\u2026");
    EXPECT_FALSE(f.cancelChecks[0]());
    command.reset();  // the window closed
    EXPECT_TRUE(f.cancelChecks[0]());  // the job is asked to stop
    f.planners[0].progress("late");
    f.pending[0]({planOf({{1, 4}}), ""});
    settle();
    EXPECT_TRUE(f.document.undo.empty());
    EXPECT_TRUE(f.document.notices.empty());
    EXPECT_EQ(f.document.statuses, (std::vector<std::string>{"Starting\u2026"}));
}

}  // namespace
}  // namespace qm
