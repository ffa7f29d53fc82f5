#include "core/editing/initial_project.hpp"

#include "core/editing/auto_zoom.hpp"
#include "core/editing/element_zoom.hpp"

namespace qm {

Project makeInitialProject(std::string name, const RecordingManifest& manifest, const CursorLog& cursorLog,
                           const LookSettings& look, bool createZooms, const std::vector<ElementHit>& elements) {
    Project project(std::move(name), manifest.duration);
    project.look = look;
    // A crop chosen for an earlier recording does not carry over into a new one.
    project.look.crop = Rect2::unit;
    // A new project exports at the recording's own detail, never enlarged; the user's choice is stored from then on.
    project.exportDefaults.resolution = largestPresetWithin(manifest.source.pixelSize);
    if (createZooms) {
        AutoZoomParameters parameters;
        parameters.baseLevel = look.defaultZoomLevel;
        project.zooms =
            AutoZoomEngine::generate(cursorLog.clicks, manifest.duration, manifest.source.pointSize, parameters);
        frameZoomsToElements(project, elements, cursorLog.clicks);
    }
    project.normalize();
    return project;
}

}  // namespace qm
