#pragma once
// Lays an edited project out as compositions in output time: the main one (screen video,
// voice, system sound, clicks, music with its ducking and fade) and the camera one. Media
// files are opened only to learn what they hold and how long it lasts.
#include <optional>

#include "core/export/audio_derivatives.hpp"
#include "core/export/composition.hpp"
#include "core/model/project.hpp"
#include "core/package/project_package.hpp"
#include "core/package/recording_manifest.hpp"

namespace qm {

namespace CompositionBuilder {

// A clip faster than this plays without sound; exactly this keeps its sound.
inline constexpr double muteAboveSpeed = 4.0;

// The main composition. A stage whose file is not named (or whose name is not a plain file
// name) or holds no track of its kind adds nothing; a named file that cannot be read throws
// its MediaError and nothing is returned.
BuiltComposition buildMain(const Project& project, const ProjectPackage& package, const RecordingManifest& manifest,
                           const AudioDerivatives& derivatives, bool includeVideo);

// The camera movie laid out like the screen; absent without a camera track or video in it.
std::optional<BuiltComposition> buildCamera(const Project& project, const ProjectPackage& package,
                                            const RecordingManifest& manifest);

}  // namespace CompositionBuilder

}  // namespace qm
