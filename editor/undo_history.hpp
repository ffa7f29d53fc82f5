#pragma once
// The undo and redo stacks of one document. Each step is a name and an action; performing a
// step is expected to register its opposite, and where that goes follows three rules:
//   - a step registered while undoing goes onto the redo stack;
//   - a step registered while redoing goes onto the undo stack and keeps the redo stack;
//   - a step registered at any other time goes onto the undo stack and clears redo.
// There is no implicit grouping: every registration is one step. The history is bounded by
// the memory its steps hold (each says what it holds): past the budget, the oldest undo
// steps go first, then the redo steps farthest from the present, and the newest undo step
// always stays, however large, so the user's last change can be undone.
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace qm {

class UndoHistory {
public:
    struct Step {
        std::string name;
        std::function<void()> action;
        std::size_t bytes = 0;  // the memory the action holds (a copy of a project, say)
    };

    static constexpr std::size_t defaultByteBudget = std::size_t{256} << 20;
    explicit UndoHistory(std::size_t byteBudget = defaultByteBudget) : byteBudget_(byteBudget) {}

    void registerStep(std::string name, std::function<void()> action, std::size_t bytes = 0);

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
    // What the steps held now claim, together.
    std::size_t heldBytes() const { return heldBytes_; }

private:
    enum class State { idle, undoing, redoing };
    void push(std::deque<Step>& stack, Step step);
    Step pop(std::deque<Step>& stack);
    void keepWithinBudget();

    std::deque<Step> undoSteps_;
    std::deque<Step> redoSteps_;
    std::size_t byteBudget_;
    std::size_t heldBytes_ = 0;
    State state_ = State::idle;
};

}  // namespace qm
