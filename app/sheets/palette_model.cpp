#include "app/sheets/palette_model.hpp"

#include <algorithm>
#include <utility>

namespace qm {

CommandPaletteModel::CommandPaletteModel(std::function<std::vector<EditorCommand>()> catalogue,
                                         std::function<void()> close)
    : catalogue_(std::move(catalogue)), close_(std::move(close)) {}

void CommandPaletteModel::setQuery(std::string query) {
    query_ = std::move(query);
    index_ = 0;
}

std::vector<EditorCommand> CommandPaletteModel::results() const { return paletteResults(catalogue_(), query_); }

std::string CommandPaletteModel::emptyText() const {
    const auto first = query_.find_first_not_of(" \t");
    if (first == std::string::npos || !results().empty()) return {};
    const auto last = query_.find_last_not_of(" \t");
    return "No commands or settings match \u201C" + query_.substr(first, last - first + 1) + "\u201D.";
}

bool CommandPaletteModel::handleKey(Key key) {
    switch (key) {
    case Key::escape:
        if (close_) close_();
        return true;
    case Key::up:
        index_ = std::max(index_ - 1, 0);
        return true;
    case Key::down: {
        const int count = static_cast<int>(results().size());
        index_ = std::min(index_ + 1, std::max(count - 1, 0));
        return true;
    }
    case Key::other: return false;
    }
    return false;
}

void CommandPaletteModel::runSelected() {
    const std::vector<EditorCommand> list = results();
    if (index_ < 0 || index_ >= static_cast<int>(list.size())) return;
    if (close_) close_();
    if (list[static_cast<std::size_t>(index_)].action) list[static_cast<std::size_t>(index_)].action();
}

}  // namespace qm
