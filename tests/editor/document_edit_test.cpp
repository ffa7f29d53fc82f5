// The edit pattern of the editor document: coalescing, undo and redo, selection pruning,
// drags, splitting at the playhead and hidden flags.
#include <gtest/gtest.h>

#include "editor_fixture.hpp"

namespace qm {
namespace {

using testing::DocumentRig;
using testing::EditorTempFolder;
using testing::PackageSpec;
using testing::writePackage;

class DocumentEdit : public ::testing::Test {
protected:
    void SetUp() override {
        PackageSpec spec;
        spec.flags = {5.0, 12.0, 20.0};
        rig.open(writePackage(folder.path(), spec));
        rig.settle();
    }
    EditorDocument& doc() { return *rig.doc; }
    void setPadding(double value, const std::optional<std::string>& key = "Padding") {
        doc().edit("Padding", key, [value](Project& p) { p.look.padding = value / 100; });
    }

    EditorTempFolder folder;
    DocumentRig rig;
};

TEST_F(DocumentEdit, KeyedEditsMergeWhileEachFollowsTheLastWithinTheWindow) {
    struct Case {
        const char* what;
        std::vector<std::pair<double, const char*>> edits;  // seconds after the previous edit, key
        std::size_t steps;
    };
    const Case cases[] = {
        {"same key at 0, 0.5 and 1.0 s", {{0, "A"}, {0.5, "A"}, {0.5, "A"}}, 1},
        {"same key every 0.7 s for 3 s", {{0, "A"}, {0.7, "A"}, {0.7, "A"}, {0.7, "A"}, {0.7, "A"}}, 1},
        {"same key 0.8 s apart", {{0, "A"}, {0.8, "A"}}, 2},
        {"keys A, B, A 0.2 s apart", {{0, "A"}, {0.2, "B"}, {0.2, "A"}}, 3},
        {"an edit without a key between", {{0, "A"}, {0.2, nullptr}, {0.2, "A"}}, 3},
    };
    for (const Case& c : cases) {
        DocumentRig rig2;
        EditorTempFolder f;
        auto& d = rig2.open(writePackage(f.path(), {}));
        const Project original = d.project();
        double padding = 0.1;
        for (const auto& [dt, key] : c.edits) {
            rig2.scheduler->advance(dt);
            padding += 0.01;
            d.edit("Padding", key ? std::optional<std::string>(key) : std::nullopt,
                   [padding](Project& p) { p.look.padding = padding; });
        }
        EXPECT_EQ(d.undoManager().undoCount(), c.steps) << c.what;
        while (d.undoManager().canUndo()) d.undo();
        EXPECT_EQ(d.project(), original) << c.what;
    }
}

TEST_F(DocumentEdit, AnEditThatChangesNothingLeavesNoTrace) {
    const int handOvers = rig.preview->handOvers;
    doc().edit("Nothing", std::nullopt, [](Project&) {});
    // Normalization takes the change back: a padding clamped to its range stays where it was.
    const double padding = doc().project().look.padding;
    doc().edit("Clamped", "Padding", [padding](Project& p) { p.look.padding = padding; });
    EXPECT_FALSE(doc().undoManager().canUndo());
    EXPECT_FALSE(doc().isDirty());
    EXPECT_EQ(rig.preview->handOvers, handOvers);
    // The keyed no-op did not start a run: the next keyed edit still makes its own step.
    setPadding(30);
    EXPECT_EQ(doc().undoManager().undoCount(), 1u);
}

TEST_F(DocumentEdit, UndoThenRedoGivesBackTheEditUnderOneName) {
    setPadding(40, std::nullopt);
    const Project after = doc().project();
    doc().undo();
    EXPECT_NE(doc().project(), after);
    EXPECT_EQ(doc().undoManager().redoActionName(), "Padding");
    doc().redo();
    EXPECT_EQ(doc().project(), after);
    EXPECT_EQ(doc().undoManager().undoActionName(), "Padding");
    EXPECT_TRUE(doc().isDirty());
}

// Each undo step keeps a copy of the project, transcript and all: a long session over an hour's
// transcript keeps what fits in the budget, the oldest steps going first, and the last edit
// stays undoable even when one copy alone is over the budget.
TEST(DocumentUndoBudget, OldStepsGoPastTheBudgetAndTheLastEditStaysUndoable) {
    struct Case {
        const char* what;
        std::size_t budget;
    };
    const Case cases[] = {{"room for a few copies", std::size_t{8} << 20}, {"less than one copy", 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorTempFolder folder;
        PackageSpec spec;
        Project project("Talk", 3600);
        project.normalize();
        Transcript transcript{"pocketsphinx", "en-US", {}};
        for (int i = 0; i < 20000; ++i)
            transcript.words.push_back({Uuid::random(), "word" + std::to_string(i), i * 0.18, i * 0.18 + 0.15, 0.9, false});
        project.transcript = std::move(transcript);
        spec.project = project;
        DocumentRig rig;
        rig.undoByteBudget = c.budget;
        EditorDocument& doc = rig.open(writePackage(folder.path(), spec));
        rig.settle();

        constexpr int edits = 40;
        for (int i = 1; i <= edits; ++i) doc.edit("Padding", std::nullopt, [i](Project& p) { p.look.padding = i / 100.0; });
        const std::size_t kept = doc.undoManager().undoCount();
        EXPECT_GE(kept, 1u);
        EXPECT_LT(kept, static_cast<std::size_t>(edits));
        EXPECT_TRUE(kept == 1 || doc.undoManager().heldBytes() <= c.budget);

        // Undoing all that is left goes back through the newest edits, in order, and no further.
        for (std::size_t k = 1; k <= kept; ++k) {
            doc.undo();
            EXPECT_DOUBLE_EQ(doc.project().look.padding, (edits - static_cast<int>(k)) / 100.0);
        }
        EXPECT_FALSE(doc.undoManager().canUndo());
        EXPECT_EQ(doc.project().transcript->words.size(), 20000u);
        // And every step undone can be redone.
        for (std::size_t k = 0; k < kept; ++k) doc.redo();
        EXPECT_DOUBLE_EQ(doc.project().look.padding, edits / 100.0);
    }
}

TEST_F(DocumentEdit, AKeyedEditRightAfterAnUndoStartsItsOwnStep) {
    setPadding(20);
    setPadding(21);  // joins
    ASSERT_EQ(doc().undoManager().undoCount(), 1u);
    const double first = 0.20;
    rig.scheduler->advance(0.1);
    setPadding(22);  // still the same run
    doc().undo();
    const double base = doc().project().look.padding;
    EXPECT_NE(base, first);
    rig.scheduler->advance(0.1);
    setPadding(50);  // within 0.8 s of the last keyed edit, but after an undo
    EXPECT_EQ(doc().undoManager().undoCount(), 1u);
    doc().undo();
    EXPECT_EQ(doc().project().look.padding, base) << "the new edit was merged into the undone step";
}

TEST_F(DocumentEdit, ACommitDropsASelectionWhoseItemIsGoneButKeepsATypingStretch) {
    doc().addZoom(ZoomStyle::classic, 20.0);
    ASSERT_EQ(doc().selection().kind, Selection::Kind::zoom);
    doc().undo();
    EXPECT_EQ(doc().selection(), Selection::none());

    doc().setSelection(Selection::typing(0));
    setPadding(33, std::nullopt);
    doc().undo();
    EXPECT_EQ(doc().selection(), Selection::typing(0));
}

TEST_F(DocumentEdit, ADragIsOneStepAndOneCompositionBuild) {
    const int builds = rig.preview->compositionBuilds;
    const Project before = doc().project();
    const Uuid clip = before.clips.front().id;
    doc().beginInteractiveEdit();
    for (int i = 1; i <= 20; ++i) {
        Project p = doc().project();
        p.trimClip(clip, Project::ClipEdge::end, before.clips.front().sourceEnd - 0.25 * i);
        p.normalize();
        if (!(p == doc().project())) doc().commit(p);
        if (i == 10) doc().beginInteractiveEdit();  // keeps the first snapshot
    }
    EXPECT_EQ(rig.preview->compositionBuilds, builds) << "rebuilt during the drag";
    doc().endInteractiveEdit("Trim Clip");
    EXPECT_EQ(doc().undoManager().undoCount(), 1u);
    EXPECT_EQ(doc().undoManager().undoActionName(), "Trim Clip");
    EXPECT_EQ(rig.preview->compositionBuilds, builds + 1);
    doc().undo();
    EXPECT_EQ(doc().project(), before);
}

TEST_F(DocumentEdit, ViewsHearTheStepADragLeavesWhenItEnds) {
    // A view that reads Undo's state whenever it hears a change, as the top bar does.
    std::optional<bool> undoShown;
    doc().observe([&](EditorDocument::Field) { undoShown = doc().undoManager().canUndo(); });
    doc().beginInteractiveEdit();
    Project p = doc().project();
    p.look.padding += 0.05;
    doc().commit(p);
    EXPECT_EQ(undoShown, false) << "no step while the drag lasts";
    undoShown.reset();
    doc().endInteractiveEdit("Padding");
    EXPECT_EQ(undoShown, true) << "the drag's step is offered once it ends";

    // A drag that changed nothing has no step to tell about.
    undoShown.reset();
    doc().beginInteractiveEdit();
    doc().endInteractiveEdit("Nothing");
    EXPECT_FALSE(undoShown.has_value());
}

TEST_F(DocumentEdit, ADragThatEndsWhereItBeganOrNeverBeganMakesNoStep) {
    doc().endInteractiveEdit("Nothing");
    doc().beginInteractiveEdit();
    Project p = doc().project();
    p.look.padding += 0.05;
    doc().commit(p);
    p.look.padding -= 0.05;
    doc().commit(p);
    doc().endInteractiveEdit("Move");
    EXPECT_FALSE(doc().undoManager().canUndo());
    EXPECT_FALSE(doc().isDragging());
}

TEST_F(DocumentEdit, AKeyedEditAfterADragStartsItsOwnStep) {
    setPadding(20);
    doc().beginInteractiveEdit();
    Project p = doc().project();
    p.look.cornerRadius += 0.01;
    doc().commit(p);
    doc().endInteractiveEdit("Corner");
    setPadding(25);
    EXPECT_EQ(doc().undoManager().undoCount(), 3u);
}

TEST_F(DocumentEdit, FlagsHiddenWithinAMillisecond) {
    doc().edit("Hide Flag", std::nullopt, [](Project& p) { p.hiddenFlags = {12.0004}; });
    EXPECT_EQ(doc().visibleFlags(), (std::vector<double>{5.0, 20.0}));
    doc().edit("Hide Flag", std::nullopt, [](Project& p) { p.hiddenFlags = {12.002}; });
    EXPECT_EQ(doc().visibleFlags(), (std::vector<double>{5.0, 12.0, 20.0}));
}

TEST_F(DocumentEdit, SplittingAtThePlayhead) {
    rig.preview->currentTime = 0.03;  // too close to the clip's start
    doc().splitAtPlayhead();
    EXPECT_FALSE(doc().undoManager().canUndo());
    rig.preview->currentTime = 10;
    doc().splitAtPlayhead();
    EXPECT_EQ(doc().project().clips.size(), 2u);
    EXPECT_EQ(doc().undoManager().undoActionName(), "Cut");
}

}  // namespace
}  // namespace qm
