#include "core/capture/project_finalizer.hpp"

#include <exception>

#include "core/editing/initial_project.hpp"
#include "core/package/asset_paths.hpp"
#include "core/package/file_io.hpp"
#include "core/settings/app_settings.hpp"
#include "core/settings/brand_kit_store.hpp"
#include "core/settings/preset_store.hpp"
#include "core/package/element_log.hpp"

namespace qm {

namespace {

// The brand with its logo copied into the package, as the editor does when a logo is chosen:
// deleting the kit later takes nothing from this project. Kept as it was when the copy fails.
BrandSettings withLogoCopiedIn(BrandSettings brand, const ProjectPackage& package) {
    if (!brand.watermarkPath || brand.watermarkPath->empty()) return brand;
    const std::filesystem::path logo = resolveAssetPath(*brand.watermarkPath, package.url);
    const std::filesystem::path target = package.url / logoFileName(logo);
    try {
        writeFileAtomically(target, readWholeFile(logo));
        brand.watermarkPath = storedAssetName(target, package.url);
    } catch (const FileError&) {
        // The project keeps pointing at the kit's logo.
    }
    return brand;
}

}  // namespace

Project makeFirstProject(const ProjectPackage& package, const RecordingManifest& manifest, const CursorLog& cursorLog,
                         const std::vector<ElementHit>& elements, const std::string& name, const LookSettings& look,
                         bool createZooms, const std::optional<BrandSettings>& brand) {
    Project project = makeInitialProject(name, manifest, cursorLog, look, createZooms, elements);
    if (brand) project.brand = withLogoCopiedIn(*brand, package);
    return project;
}

void finalizeRecording(const ProjectPackage& package, const RecordingManifest& manifest, const std::string& name,
                       const AppSettings& settings, const PresetStore* presets, const BrandKitStore* brandKits) {
    try {
        const LookSettings look = settings.lookForNewRecording(presets);
        std::optional<BrandSettings> brand;
        if (brandKits) {
            if (const auto kit = brandKits->defaultKit()) brand = kit->brand;
        }
        package.saveProject(makeFirstProject(package, manifest, package.loadCursorLog(), package.loadElements(), name,
                                             look, settings.createZooms(), brand));
    } catch (const std::exception&) {
        // A project that cannot be written is left out; the recording itself is intact.
    }
}

}  // namespace qm
