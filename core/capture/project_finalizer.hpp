#pragma once
// Turns a recorded package into its first project: the cursor log and clicked elements it
// holds, the look for new recordings, the automatic-zoom setting and the default brand kit,
// saved as project.json. Used for finished, recovered and imported recordings alike, and by
// the editor for a package whose project.json is missing or unreadable.
#include <optional>
#include <string>
#include <vector>

#include "core/model/brand_settings.hpp"
#include "core/package/project_package.hpp"
#include "core/package/element_log.hpp"

namespace qm {

class AppSettings;
class PresetStore;
class BrandKitStore;

// The first project of a recording: its clicks (and the elements clicked) as automatic zooms
// when `createZooms`, the look given, and `brand` (the default brand kit's, when one is the
// default) with its logo copied into the package, so deleting the kit later takes nothing
// from the project.
Project makeFirstProject(const ProjectPackage& package, const RecordingManifest& manifest, const CursorLog& cursorLog,
                         const std::vector<ElementHit>& elements, const std::string& name, const LookSettings& look,
                         bool createZooms, const std::optional<BrandSettings>& brand);

// Saves the first project with the given stores; a null preset store reads the look from
// `settings` alone, a null brand-kit store applies no kit. Never throws: a project that
// cannot be saved is dropped (the package keeps its manifest and media).
void finalizeRecording(const ProjectPackage& package, const RecordingManifest& manifest, const std::string& name,
                       const AppSettings& settings, const PresetStore* presets, const BrandKitStore* brandKits);

}  // namespace qm
