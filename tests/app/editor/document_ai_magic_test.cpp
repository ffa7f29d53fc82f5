#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/editor/document_ai_magic.hpp"
#include "core/settings/user_defaults.hpp"
#include "editor/editor_fixture.hpp"
#include "core/editing/ai_zoom_plan.hpp"

namespace qm {
namespace {

// The command's plan lands in a real document as one "AI Magic" step that undo takes back,
// and the next slider edit starts a step of its own.
TEST(DocumentAIMagicTest, APlanIsOneUndoableStepOfTheDocument) {
    testing::EditorTempFolder folder;
    testing::DocumentRig rig;
    EditorDocument& doc = rig.open(testing::writePackage(folder.path(), {}));
    rig.settle();
    const Project before = doc.project();

    DocumentAIMagic adapter(doc);
    UserDefaults defaults(folder.path() / "settings.json");
    defaults.set(AIMagicCommand::consentKey, true);
    std::function<void(AIMagicCommand::PlanOutcome)> finish;
    AIMagicCommand command(adapter, defaults, {},
                           [&](AIZoomPlanner, CancellationCheck, std::function<void(AIMagicCommand::PlanOutcome)> done) {
                               finish = std::move(done);
                           },
                           [] { return std::string("https://ai.example.com/"); });
    command.runAIMagic();
    EXPECT_EQ(doc.aiStatus(), "Starting\u2026");
    ASSERT_TRUE(finish);
    AIZoomPlan plan;
    plan.zooms.push_back({.start = 1, .end = 3, .reason = "moment"});
    finish({plan, ""});
    QCoreApplication::processEvents();

    EXPECT_EQ(doc.aiStatus(), std::nullopt);
    EXPECT_EQ(doc.notice(), "AI magic placed 1 zoom. Undo with Ctrl+Z.");
    EXPECT_EQ(doc.undoManager().undoActionName(), "AI Magic");
    EXPECT_NE(doc.project().zooms, before.zooms);

    doc.edit("Padding", std::string("Padding"), [](Project& p) { p.look.padding = 0.3; });
    doc.undo();
    EXPECT_EQ(doc.undoManager().undoActionName(), "AI Magic");
    doc.undo();
    EXPECT_EQ(doc.project().zooms, before.zooms);
}

}  // namespace
}  // namespace qm
