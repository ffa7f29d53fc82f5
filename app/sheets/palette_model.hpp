#pragma once
// The command palette's state without its window: the search text, the selected position
// in the result list and what the keys and Return do. The result list is computed anew on
// every use from a fresh catalogue.
#include <functional>
#include <string>
#include <vector>

#include "editor/command_catalogue.hpp"

namespace qm {

class CommandPaletteModel {
public:
    enum class Key { escape, up, down, other };

    // `catalogue` builds the command list; `close` closes the palette (clears its flag).
    CommandPaletteModel(std::function<std::vector<EditorCommand>()> catalogue, std::function<void()> close);

    const std::string& query() const { return query_; }
    // A new search text selects the first result again.
    void setQuery(std::string query);
    int index() const { return index_; }
    void setIndex(int index) { index_ = index; }

    std::vector<EditorCommand> results() const;
    // What the palette says in place of an empty result list ("No commands or settings match
    // “x”."); empty while there are results or nothing has been typed.
    std::string emptyText() const;
    // Escape closes; Up and Down move within the full result list and stop at its ends.
    // False for any other key, which goes on to the search field.
    bool handleKey(Key key);
    // Closes the palette, then runs the selected command; nothing when the selection lies
    // outside the results.
    void runSelected();

private:
    std::function<std::vector<EditorCommand>()> catalogue_;
    std::function<void()> close_;
    std::string query_;
    int index_ = 0;
};

}  // namespace qm
