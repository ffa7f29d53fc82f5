#include "editor/undo_history.hpp"

#include <utility>

namespace qm {

void UndoHistory::push(std::deque<Step>& stack, Step step) {
    heldBytes_ += step.bytes;
    stack.push_back(std::move(step));
}

UndoHistory::Step UndoHistory::pop(std::deque<Step>& stack) {
    Step step = std::move(stack.back());
    stack.pop_back();
    heldBytes_ -= step.bytes;
    return step;
}

void UndoHistory::registerStep(std::string name, std::function<void()> action, std::size_t bytes) {
    Step step{std::move(name), std::move(action), bytes};
    switch (state_) {
        case State::undoing:
            push(redoSteps_, std::move(step));
            break;
        case State::redoing:
            push(undoSteps_, std::move(step));
            break;
        case State::idle:
            push(undoSteps_, std::move(step));
            while (!redoSteps_.empty()) pop(redoSteps_);
            break;
    }
    keepWithinBudget();
}

void UndoHistory::keepWithinBudget() {
    auto dropOldest = [this](std::deque<Step>& stack) {
        heldBytes_ -= stack.front().bytes;
        stack.pop_front();
    };
    while (heldBytes_ > byteBudget_ && undoSteps_.size() > 1) dropOldest(undoSteps_);
    // Redo steps are the newest while an undo registers its opposite: they go only when the
    // newest undo step alone is over the budget, the farthest from the present first.
    while (heldBytes_ > byteBudget_ && !redoSteps_.empty() && !(undoSteps_.empty() && redoSteps_.size() == 1))
        dropOldest(redoSteps_);
}

std::optional<std::string> UndoHistory::undoActionName() const {
    if (undoSteps_.empty()) return std::nullopt;
    return undoSteps_.back().name;
}

std::optional<std::string> UndoHistory::redoActionName() const {
    if (redoSteps_.empty()) return std::nullopt;
    return redoSteps_.back().name;
}

namespace {

// Sets the history's state for the length of one step, and back even when the step throws.
template <class S>
class StateScope {
public:
    StateScope(S& state, S value) : state_(state), previous_(state) { state_ = value; }
    ~StateScope() { state_ = previous_; }
    StateScope(const StateScope&) = delete;
    StateScope& operator=(const StateScope&) = delete;

private:
    S& state_;
    S previous_;
};

}  // namespace

bool UndoHistory::undo() {
    if (undoSteps_.empty() || state_ != State::idle) return false;
    Step step = pop(undoSteps_);
    StateScope scope(state_, State::undoing);
    if (step.action) step.action();
    return true;
}

bool UndoHistory::redo() {
    if (redoSteps_.empty() || state_ != State::idle) return false;
    Step step = pop(redoSteps_);
    StateScope scope(state_, State::redoing);
    if (step.action) step.action();
    return true;
}

}  // namespace qm
