// The coordinator's retakes: recording a part of a project again and joining the take in.
#include <exception>
#include <filesystem>
#include <memory>

#include "app/look/time_format.hpp"
#include "app/shell/app_coordinator.hpp"
#include "export/retake_splicer.hpp"

namespace qm {

namespace {

constexpr const char* joiningStatus = "Joining the new take\u2026";
constexpr const char* joinedNotice = "The new take is in. To go back, choose Undo Retake… in the Tools menu.";
constexpr const char* joinedUncaptionedNotice =
    "The new take is in; its captions are being made and are missing until then. To go back, choose Undo Retake… "
    "in the Tools menu.";
constexpr const char* keptAsOwnProject = "The new take couldn't be joined, so it was kept as its own project. ";
constexpr const char* undoneNotice = "Back to the recording before the retake.";

std::string describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "An unknown error occurred.";
}

}  // namespace

void AppCoordinator::startRetake(const ProjectPackage& package, const TimeRange& range) {
    if (state_ != State::idle && state_ != State::picking) return;
    RecordingManifest manifest;
    try {
        manifest = package.loadManifest();
    } catch (const std::exception&) {
        return;  // nothing to retake from; the sheet's editor stays as it is
    }
    const RecordingManifest::Source& source = manifest.source;
    const auto mainDisplay = [this]() -> std::uint32_t {
        const std::optional<ScreenInfo> main = s_.panels.mainScreen();
        return main && main->displayID ? *main->displayID : 0;
    };
    const std::uint32_t displayID = source.displayID ? *source.displayID : mainDisplay();

    std::optional<CaptureTarget> target;
    bool wholeDisplay = false;
    switch (source.kind) {
        case RecordingManifest::SourceKind::display:
            wholeDisplay = true;
            break;
        case RecordingManifest::SourceKind::window:
            if (source.windowID && retakeHooks.windowExists && retakeHooks.windowExists(*source.windowID)) {
                target = CaptureTarget::window(*source.windowID);
            } else {
                wholeDisplay = true;  // the window has gone: the whole display instead
            }
            break;
        case RecordingManifest::SourceKind::area: {
            Point2 displayOrigin;
            for (const ScreenInfo& screen : s_.panels.screens()) {
                if (screen.displayID && *screen.displayID == displayID) {
                    displayOrigin = {screen.frame.x, screen.frame.y};
                    break;
                }
            }
            target = CaptureTarget::area(displayID, Rect2{source.globalOrigin.x - displayOrigin.x,
                                                          source.globalOrigin.y - displayOrigin.y,
                                                          source.pointSize.width, source.pointSize.height});
            break;
        }
        default:
            s_.panels.runAlert({"This project can't be retaken", "Retakes need a screen recording made in Quillmere.", {}});
            return;
    }
    if (wholeDisplay) target = CaptureTarget::display(displayID);

    if (retakeHooks.holdApplication) retakeHooks.holdApplication(true);
    if (retakeHooks.saveAndCloseEditor) retakeHooks.saveAndCloseEditor(package);
    retake_ = Retake{package, range.start, range.end};
    if (wholeDisplay) {
        targetScreen_.reset();
        for (const ScreenInfo& screen : s_.panels.screens()) {
            if (screen.displayID && *screen.displayID == displayID) targetScreen_ = screen;
        }
    }
    s_.panels.runAlert({"Recording a new take for " + formatTime(range.end - range.start) +
                            " of your video. Stop when you're done.",
                        "",
                        {},
                        false,
                        "New Take"});
    startRecording(*target);
    if (state_ == State::idle && retake_) {
        const ProjectPackage retaken = retake_->package;
        retake_.reset();
        reopenAfterRetake(retaken);
    }
}

void AppCoordinator::reopenAfterRetake(const ProjectPackage& package, const std::optional<std::string>& notice,
                                       const std::optional<TimeRange>& newPart) {
    // An editor closed a moment ago leaves the list of open editors only once its close has
    // been handled; reopening before would bring the closing window forward instead.
    s_.scheduler.after(0, guarded([this, package, notice, newPart] {
        s_.panels.openProject(package);
        if (retakeHooks.holdApplication) retakeHooks.holdApplication(false);
        if (newPart && retakeHooks.transcribeNewPart) retakeHooks.transcribeNewPart(package, *newPart);
        if (!notice) return;
        s_.panels.setLastEditorNotice(*notice);
        if (retakeHooks.setEditorNotice) retakeHooks.setEditorNotice(package, *notice);
    }));
}

void AppCoordinator::finishRetake(const std::optional<ProjectPackage>& take, const ProjectPackage& package,
                                  double start, double end) {
    if (!take) {
        s_.panels.runAlert({"That take was too short to use.", "", {}});
        reopenAfterRetake(package);
        return;
    }
    retakeStatus_ = joiningStatus;
    publish(Published::retakeStatus);
    if (retakeHooks.showStatus) retakeHooks.showStatus(retakeStatus_);
    // The join reads and writes whole movies: it runs off the main thread, and the project
    // reopens on the main thread when it is done.
    auto failure = std::make_shared<std::exception_ptr>();
    // The new take's part of the recording, when the project had a transcript whose words
    // there the splice dropped: it is transcribed again.
    auto newPart = std::make_shared<std::optional<TimeRange>>();
    const ProjectPackage takePackage = *take;
    s_.scheduler.runInBackground(
        [failure, newPart, package, takePackage, start, end] {
            try {
                const Project project = package.loadProject();
                const Project spliced =
                    RetakeSplicer::splice(package, project, takePackage, TimeRange{start, end}, [](double) {});
                const double takeLength = (end - start) + (spliced.sourceDuration - project.sourceDuration);
                if (project.transcript && takeLength > 0) *newPart = TimeRange{start, start + takeLength};
            } catch (...) {
                *failure = std::current_exception();
            }
        },
        guarded([this, failure, newPart, package, takePackage] {
            retakeStatus_.reset();
            publish(Published::retakeStatus);
            if (retakeHooks.showStatus) retakeHooks.showStatus(retakeStatus_);
            if (!*failure) {
                std::error_code ignored;
                std::filesystem::remove_all(takePackage.url, ignored);
            }
            if (*failure) {
                reopenAfterRetake(package, keptAsOwnProject + describe(*failure));
                return;
            }
            const bool captioned = newPart->has_value() && retakeHooks.transcribeNewPart;
            reopenAfterRetake(package, std::string(captioned ? joinedUncaptionedNotice : joinedNotice), *newPart);
        }));
}

void AppCoordinator::undoRetake(const ProjectPackage& package) {
    if (retakeHooks.holdApplication) retakeHooks.holdApplication(true);
    if (retakeHooks.pauseAndCloseEditor) retakeHooks.pauseAndCloseEditor(package);
    std::string notice = undoneNotice;
    try {
        RetakeSplicer::undo(package);
    } catch (...) {
        notice = describe(std::current_exception());
    }
    reopenAfterRetake(package, notice);
}

}  // namespace qm
