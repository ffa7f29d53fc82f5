#pragma once
// The sample project: a complete package that looks to the rest of the system like a
// finished recording, made without capturing anything. A drawn screen video, a synthesised
// camera video, microphone and system-audio tones, a scripted cursor log with four clicks,
// a key log, a clicked-element log, one flag, a manifest of source kind "demo" and the first
// project built from all of it.
#include <filesystem>
#include <vector>

#include "core/package/cursor_log.hpp"
#include "core/package/element_log.hpp"
#include "core/package/key_log.hpp"
#include "core/package/project_package.hpp"
#include "core/model/cancellation.hpp"
#include "generated/sample_project_options.hpp"

namespace qm {

struct DemoProjectFactory {
    using Options = DemoProjectOptions;

    DemoProjectFactory() = delete;

    // Writes the package at `url` and returns it. The package is built in a hidden sibling
    // folder and renamed into place only when complete, so a failure or a cancellation leaves
    // whatever was at `url` as it was (and removes the half-built folder). Something already
    // at `url` is replaced only when it is itself a project package folder (a ".qmproj"
    // folder holding a "recording" folder or a "project.json") that no take is recording
    // into; anything else is refused with a DemoTargetError. Other errors: DemoOptionsError,
    // DemoError, MediaError, FileError, EncodeError, CancellationError (asked between media
    // blocks).
    static ProjectPackage create(const std::filesystem::path& url, const Options& options = {},
                                 const CancellationCheck& isCancelled = {});

    // The scripted pointer: moves sampled 120 times a second from 0 to `duration` and the
    // four clicks (a press and, 0.08 s later, its release), sorted by time.
    static std::vector<CursorEvent> sampleCursorEvents(double duration);

    // The 18 scripted key presses, in order.
    static std::vector<KeyEvent> sampleKeyEvents();
    // The four clicked elements, in time order, whatever the duration.
    static std::vector<ElementHit> sampleElements();
    static constexpr double flagTime = 6.0;
    static constexpr const char* projectName = "Sample Project";
};

// Something at the target cannot be replaced by a sample package.
struct DemoTargetError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace qm
