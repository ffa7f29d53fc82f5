#pragma once
// The editor's commands as one list: everything the command palette can find and the
// shortcuts sheet lists. Built anew for one document on every call, so it always shows the
// current presets; each command's action holds the document it was built for.
//
//     CommandHooks hooks{&window.preview(), [&] { copyFrame(); }, ...};
//     for (const EditorCommand& c : commandCatalog(document, hooks)) ...
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/settings/preset_store.hpp"

namespace qm {

class EditorDocument;
class PreviewEngine;

struct EditorCommand {
    std::string id;                       // "play", "aspect-wide", "preset-<UUID>"
    std::string title;                    // shown and searched
    std::string category;                 // "Playback", "Edit", "Smart tools", ...
    std::optional<std::string> shortcut;  // the key that does the same elsewhere in the editor
    std::function<void()> action;
    // Other words people search for it by ("gif" for Export…); a query that begins one of
    // them finds the command as if it began a word of the title.
    std::vector<std::string> keywords = {};
};

// What the commands reach beyond the document. Absent hooks make their commands do nothing.
struct CommandHooks {
    PreviewEngine* preview = nullptr;         // transport of the window's preview
    std::function<void()> copyFrame;          // the active editor window's "copy current frame"
    std::function<void()> extractTracks;      // the active editor window's "extract raw files"
    std::function<void()> runAIMagic;         // the window's AI magic command
    std::vector<Preset> presets;              // the saved presets, oldest first
};

// The full ordered list: the fixed commands, one per aspect ratio, one per inspector tab and
// one per saved preset (62 commands without presets).
std::vector<EditorCommand> commandCatalog(EditorDocument& document, const CommandHooks& hooks);

// The palette's match score of `query` against a title, or none when the title does not hold
// every character of the query in order. Case-blind and by user-perceived characters, so
// canonically equivalent spellings match.
std::optional<int> fuzzyScore(const std::string& query, const std::string& title);

// The commands whose title matches `query`, best score first, equal scores in list order.
// An empty query keeps the whole list as it is.
std::vector<EditorCommand> paletteResults(const std::vector<EditorCommand>& commands, const std::string& query);

// The commands that have a shortcut, grouped by category (categories in plain string order,
// commands in list order).
std::map<std::string, std::vector<EditorCommand>> commandsByCategory(const std::vector<EditorCommand>& commands);

}  // namespace qm
