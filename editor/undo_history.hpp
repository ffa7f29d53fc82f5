#pragma once
// The undo and redo stacks of one document. Each step is a name and an action; performing a
// step is expected to register its opposite, and where that goes follows three rules:
//   - a step registered while undoing goes onto the redo stack;
//   - a step registered while redoing goes onto the undo stack and keeps the redo stack;
//   - a step registered at any other time goes onto the undo stack and clears redo.
// There is no limit on levels and no implicit grouping: every registration is one step.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qm {

class UndoHistory {
public:
    struct Step {
        std::string name;
        std::function<void()> action;
    };

    void registerStep(std::string name, std::function<void()> action);

    bool canUndo() const { return !undoSteps_.empty(); }
    bool canRedo() const { return !redoSteps_.empty(); }
    // The names the Undo and Redo commands show; absent when there is nothing to do.
    std::optional<std::string> undoActionName() const;
    std::optional<std::string> redoActionName() const;

    // Performs the newest step of each stack; false when that stack is empty.
    bool undo();
    bool redo();

    bool isUndoing() const { return state_ == State::undoing; }
    bool isRedoing() const { return state_ == State::redoing; }
    std::size_t undoCount() const { return undoSteps_.size(); }
    std::size_t redoCount() const { return redoSteps_.size(); }

private:
    enum class State { idle, undoing, redoing };
    std::vector<Step> undoSteps_;
    std::vector<Step> redoSteps_;
    State state_ = State::idle;
};

}  // namespace qm
