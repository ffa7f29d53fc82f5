#pragma once
// One take as the recording flow drives it: set up before the countdown, begun when the
// countdown ends, then stopped into a package or cancelled into the Trash. The capture
// pipeline's controller implements it; the flow's tests use a fake.
//
// The slow steps (start, stop, cancel) report back through their callbacks on the main
// thread, exactly once each.
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/controls/capture_types.hpp"
#include "core/package/project_package.hpp"

namespace qm {

class CaptureTake {
public:
    virtual ~CaptureTake() = default;

    // Sets the package, writers, recorders and lock up and starts the streams; the clock does
    // not run yet. `done` gets null on success, or the failure (a CaptureError as a rule).
    virtual void start(std::function<void(std::exception_ptr)> done) = 0;
    // Starts the recording clock, the screen capturer and the recorders.
    virtual void begin() = 0;
    // Ends the take and writes its first project; `done` gets the package, or none when the
    // take was too short to keep (that package has gone to the Trash).
    virtual void stop(std::function<void(std::optional<ProjectPackage>)> done) = 0;
    // Stops everything and moves the package to the Trash.
    virtual void cancel(std::function<void()> done) = 0;
    // Adds a flag at the clock's elapsed time.
    virtual void addFlag() = 0;

    virtual const CaptureRequest& request() const = 0;
    virtual RecordingClock& clock() = 0;
    // Appends the screen capturer's last frame again at a media time (after a resume); nothing
    // when the take has no screen capturer.
    virtual void appendLatestFrame(MediaTime at) = 0;

    // Set by the flow right after creation; called on the main thread with one sentence.
    std::function<void(const std::string&)> onWarning;
    std::function<void(const std::string&)> onMustFinish;
};

// Makes the controller of one take from its request (the package is created in the projects
// folder); throws CaptureError when it cannot.
using CaptureTakeFactory = std::function<std::unique_ptr<CaptureTake>(const CaptureRequest&)>;

}  // namespace qm
