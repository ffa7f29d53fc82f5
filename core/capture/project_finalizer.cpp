#include "core/capture/project_finalizer.hpp"

#include <exception>

#include "core/settings/app_settings.hpp"
#include "core/settings/brand_kit_store.hpp"
#include "core/settings/preset_store.hpp"

namespace qm {

void finalizeRecording(const ProjectPackage& package, const RecordingManifest& manifest, const std::string& name) {
    finalizeRecording(package, manifest, name, AppSettings::shared(), nullptr, &BrandKitStore::shared());
}

void finalizeRecording(const ProjectPackage& package, const RecordingManifest& manifest, const std::string& name,
                       const AppSettings& settings, const PresetStore* presets, const BrandKitStore* brandKits) {
    try {
        const CursorLog cursorLog = package.loadCursorLog();
        const LookSettings look = presets ? settings.lookForNewRecording(*presets) : settings.lookForNewRecording();
        const std::vector<ElementHit> elements = package.loadElements();
        Project project =
            ProjectPackage::makeInitialProject(name, manifest, cursorLog, look, settings.createZooms(), elements);
        if (brandKits) {
            if (const auto kit = brandKits->defaultKit()) project.brand = kit->brand;
        }
        package.saveProject(project);
    } catch (const std::exception&) {
        // A project that cannot be written is left out; the recording itself is intact.
    }
}

}  // namespace qm
