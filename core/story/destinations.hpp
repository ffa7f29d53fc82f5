#pragma once
// Where a video is going: each publish target's picker text, the export settings it
// forces, the adjustments it makes to the exported copy of a project and the warnings it
// shows; and the description text written beside a published video. All pure.
#include <string>
#include <string_view>
#include <vector>

#include "core/model/destination.hpp"
#include "core/model/export_settings.hpp"
#include "core/model/project.hpp"

namespace qm {

std::string_view title(Destination destination);
std::string_view subtitle(Destination destination);
// Key of the icon shown beside the title in the picker.
std::string_view symbol(Destination destination);
// True when exporting to a file also writes the description text beside it.
bool writesDescription(Destination destination);

// The settings with the target's values applied; `destination` is always set to it.
ExportSettings settingsFrom(Destination destination, ExportSettings settings);
// The copy of the project to export (aspect, captions, brand cards as the target wants).
Project prepare(Destination destination, Project project);
// Warnings to show under the picker: at most one, often none.
std::vector<std::string> notesFor(Destination destination, const Project& project);

struct PublishingText {
    // The title (or the project's name), the summary when there is one and the chapter
    // list, as paragraphs separated by a blank line, ending with a line feed.
    static std::string youtubeDescription(const Project& project);
};

}  // namespace qm
