// The rules of the undo history: where a registered step goes, and names and order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/undo_history.hpp"

namespace qm {
namespace {

// A value with a history in which every step registers its opposite, as the document does.
struct Counter {
    UndoHistory history;
    int value = 0;
    std::size_t bytesPerStep = 0;
    void set(int to, const std::string& name) {
        const int before = value;
        value = to;
        history.registerStep(name, [this, before, name] { restore(before, name); }, bytesPerStep);
    }
    void restore(int to, const std::string& name) {
        const int current = value;
        value = to;
        history.registerStep(name, [this, current, name] { restore(current, name); }, bytesPerStep);
    }
};

TEST(UndoHistory, UndoRegistersRedoAndRedoRegistersUndoWithoutClearingRedo) {
    Counter c;
    c.set(1, "One");
    c.set(2, "Two");
    c.set(3, "Three");
    ASSERT_TRUE(c.history.undo());
    ASSERT_TRUE(c.history.undo());
    EXPECT_EQ(c.value, 1);
    EXPECT_EQ(c.history.redoActionName(), "Two");
    EXPECT_EQ(c.history.undoActionName(), "One");

    ASSERT_TRUE(c.history.redo());  // Two back; Three still redoable
    EXPECT_EQ(c.value, 2);
    EXPECT_EQ(c.history.redoActionName(), "Three");
    EXPECT_EQ(c.history.undoActionName(), "Two");
    ASSERT_TRUE(c.history.redo());
    EXPECT_EQ(c.value, 3);
    EXPECT_FALSE(c.history.canRedo());
    EXPECT_EQ(c.history.undoCount(), 3u);
}

TEST(UndoHistory, AStepOutsideUndoAndRedoClearsRedo) {
    Counter c;
    c.set(1, "One");
    c.set(2, "Two");
    c.history.undo();
    ASSERT_TRUE(c.history.canRedo());
    c.set(5, "Five");
    EXPECT_FALSE(c.history.canRedo());
    EXPECT_FALSE(c.history.redo());
    c.history.undo();
    EXPECT_EQ(c.value, 1);
}

TEST(UndoHistory, EveryRegistrationIsItsOwnStepAndEmptyStacksDoNothing) {
    Counter c;
    EXPECT_FALSE(c.history.undo());
    EXPECT_FALSE(c.history.redo());
    EXPECT_EQ(c.history.undoActionName(), std::nullopt);
    for (int i = 1; i <= 5; ++i) c.set(i, "Step");
    EXPECT_EQ(c.history.undoCount(), 5u);
    while (c.history.undo()) {
    }
    EXPECT_EQ(c.value, 0);
    EXPECT_EQ(c.history.redoCount(), 5u);
}

TEST(UndoHistory, AThrowingStepLeavesTheHistoryUsable) {
    UndoHistory history;
    history.registerStep("Bad", [] { throw std::runtime_error("broken"); });
    EXPECT_THROW(history.undo(), std::runtime_error);
    EXPECT_FALSE(history.isUndoing());
    history.registerStep("Next", [] {});
    EXPECT_EQ(history.undoActionName(), "Next");
}

TEST(UndoHistory, PastItsBudgetTheOldestStepsGoAndTheNewestAlwaysStays) {
    Counter c{UndoHistory(30), 0, 10};
    for (int i = 1; i <= 5; ++i) c.set(i, "Set " + std::to_string(i));
    EXPECT_EQ(c.history.undoCount(), 3u);
    EXPECT_EQ(c.history.heldBytes(), 30u);
    // The three newest steps undo, in order; then there is nothing older.
    for (int expected : {4, 3, 2}) {
        EXPECT_TRUE(c.history.undo());
        EXPECT_EQ(c.value, expected);
    }
    EXPECT_FALSE(c.history.canUndo());
    EXPECT_EQ(c.history.redoCount(), 3u);
    // Redoing them all is still possible, and a new step clears redo and frees what it held.
    EXPECT_TRUE(c.history.redo());
    EXPECT_EQ(c.value, 3);
    c.set(9, "Nine");
    EXPECT_EQ(c.history.redoCount(), 0u);
    EXPECT_EQ(c.history.undoCount(), 2u);
    EXPECT_EQ(c.history.heldBytes(), 20u);

    // A step larger than the whole budget still stays: the last change can always be undone.
    c.bytesPerStep = 100;
    c.set(10, "Huge");
    EXPECT_EQ(c.history.undoCount(), 1u);
    EXPECT_EQ(c.history.undoActionName(), "Huge");
    EXPECT_TRUE(c.history.undo());
    EXPECT_EQ(c.value, 9);
    EXPECT_EQ(c.history.redoActionName(), "Huge");
    EXPECT_TRUE(c.history.redo());
    EXPECT_EQ(c.value, 10);
}

}  // namespace
}  // namespace qm
