#include "editor/undo_history.hpp"

#include <utility>

namespace qm {

void UndoHistory::registerStep(std::string name, std::function<void()> action) {
    Step step{std::move(name), std::move(action)};
    switch (state_) {
        case State::undoing:
            redoSteps_.push_back(std::move(step));
            break;
        case State::redoing:
            undoSteps_.push_back(std::move(step));
            break;
        case State::idle:
            undoSteps_.push_back(std::move(step));
            redoSteps_.clear();
            break;
    }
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
    Step step = std::move(undoSteps_.back());
    undoSteps_.pop_back();
    StateScope scope(state_, State::undoing);
    if (step.action) step.action();
    return true;
}

bool UndoHistory::redo() {
    if (redoSteps_.empty() || state_ != State::idle) return false;
    Step step = std::move(redoSteps_.back());
    redoSteps_.pop_back();
    StateScope scope(state_, State::redoing);
    if (step.action) step.action();
    return true;
}

}  // namespace qm
