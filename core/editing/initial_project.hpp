#pragma once
// The first project of a recording: what a new take opens with before anyone has edited it.
#include <string>
#include <vector>

#include "core/model/look_settings.hpp"
#include "core/model/project.hpp"
#include "core/package/cursor_log.hpp"
#include "core/package/element_log.hpp"
#include "core/package/recording_manifest.hpp"

namespace qm {

// Named `name`, as long as the manifest's duration, with the given look (its crop reset to
// the whole picture) and, when `createZooms` is set, zooms planned from the log's clicks at
// the look's default level and framed on the clicked elements. Normalized; writes nothing;
// never fails.
Project makeInitialProject(std::string name, const RecordingManifest& manifest, const CursorLog& cursorLog,
                           const LookSettings& look, bool createZooms, const std::vector<ElementHit>& elements);

}  // namespace qm
