#pragma once
// Files the inspector copies into the open package: a background picture and background
// music in `derived/`, the brand logo beside project.json. A copy is written to a temporary
// sibling and renamed into place, so a failed copy leaves nothing half-written; it then
// makes one undoable edit that stores the copy's name inside the package
// ("derived/music-1A2B3C4D.m4a"). A failed copy shows a notice and changes nothing.
#include <filesystem>
#include <optional>
#include <string>

#include "core/model/brand_settings.hpp"
#include "core/package/asset_paths.hpp"  // logoFileName

namespace qm {

class EditorDocument;

// "<prefix>" + eight upper-case hex digits of a new identifier + the source's extension as it
// is ("background-1A2B3C4D.png").
std::string packageCopyName(const std::string& prefix, const std::filesystem::path& source);

// Copies `source` to `target` through a temporary sibling; the error text when it failed.
std::optional<std::string> copyFileAtomically(const std::filesystem::path& source,
                                              const std::filesystem::path& target);

// Each returns true when it made its edit.
bool importBackgroundImage(EditorDocument& doc, const std::filesystem::path& source);
bool importMusic(EditorDocument& doc, const std::filesystem::path& source);
bool importLogo(EditorDocument& doc, const std::filesystem::path& source);
// Applies a saved kit; its logo is copied into the package first, so the project never
// points at a kit's file that goes away with the kit. A failed copy applies nothing.
bool applyBrandKitToPackage(EditorDocument& doc, const std::string& name, BrandSettings brand);

// The music menu: "none", a built-in track id, "custom" (keeps the imported file) or
// "choose" (handled by the caller's file dialog). One keyless "Background Music" step.
void chooseMusic(EditorDocument& doc, const std::string& tag);

}  // namespace qm
