#include "capture/take_settings.hpp"

#include "core/model/log.hpp"
#include "core/settings/app_settings.hpp"
#include "core/settings/brand_kit_store.hpp"
#include "core/settings/user_defaults.hpp"

namespace qm {

TakeSettings TakeSettings::shared() {
    TakeSettings settings;
    settings.projectsFolder = [] { return AppSettings::shared().projectsFolderPath(); };
    settings.setActiveRecordingPath = [](const std::optional<std::string>& path) {
        UserDefaults& defaults = AppSettings::shared().defaults();
        if (path)
            defaults.set("activeRecordingPath", Json(*path));
        else
            defaults.remove("activeRecordingPath");
    };
    return settings;
}

void finalizeRecording(const ProjectPackage& package, const RecordingManifest& manifest, const std::string& name) {
    try {
        const CursorLog cursorLog = package.loadCursorLog();
        AppSettings& settings = AppSettings::shared();
        const LookSettings look = settings.lookForNewRecording();
        const bool createZooms = settings.createZooms();
        const auto elements = package.loadElements();
        Project project = ProjectPackage::makeInitialProject(name, manifest, cursorLog, look, createZooms, elements);
        if (auto kit = BrandKitStore::shared().defaultKit()) project.brand = kit->brand;
        package.saveProject(project);
    } catch (const std::exception& error) {
        logWarning("capture", std::string("Couldn't save the first project: ") + error.what());
    }
}

}  // namespace qm
