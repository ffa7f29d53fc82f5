// The coordinator's ways to a project other than a take from the picker: the unattended
// recording run, interrupted recordings offered again at launch, and an imported video.
#include <cmath>

#include "app/shell/app_coordinator.hpp"
#include "app/shell/app_services.hpp"
#include "app/shell/recovery.hpp"
#include "core/capture/project_finalizer.hpp"
#include "core/settings/user_defaults.hpp"

namespace qm {

namespace {

constexpr const char* autoRecordProjectTag = "AUTO_RECORD_PROJECT: ";
constexpr const char* autoRecordWaitError = "The number of seconds must be a number above 0 and at most 1000000000.";

}  // namespace

// ---- The unattended recording run -----------------------------------------------------------

bool AppCoordinator::isUsableWait(double seconds) { return std::isfinite(seconds) && seconds > 0 && seconds <= 1e9; }

void AppCoordinator::autoRecord(double seconds, const std::string& target) {
    if (!isUsableWait(seconds)) {
        s_.panels.printLine(autoRecordErrorTag, autoRecordWaitError);
        s_.panels.terminate(1);
        return;
    }
    autoQuit_ = true;
    if (ending_) {
        // Asked to end before the take was even set up: there is nothing to keep.
        s_.panels.printLine(autoRecordErrorTag, "The program was asked to end before recording began.");
        s_.panels.terminate(1);
        return;
    }
    if (!s_.panels.screenCaptureAccess()) {
        s_.panels.printLine(autoRecordErrorTag, noScreenAccessText);
        if (const std::string missing = s_.panels.screenCaptureMissing(); !missing.empty()) s_.panels.printReason(missing);
        s_.panels.terminate(1);
        return;
    }
    s_.settings.setOnboardingDone(true);
    const std::vector<ScreenInfo> screens = s_.panels.screens();
    if (screens.empty() || !screens.front().displayID) {
        s_.panels.printLine(autoRecordErrorTag, "There is no screen to record.");
        s_.panels.terminate(1);
        return;
    }
    targetScreen_ = screens.front();
    const std::uint32_t display = *screens.front().displayID;
    const CaptureTarget chosen =
        target == "area" ? CaptureTarget::area(display, Rect2{100, 100, 800, 500}) : CaptureTarget::display(display);
    // The take lasts the seconds asked for, counted from its first frame (see beginRecording).
    autoRecordLength_ = seconds;
    startRecording(chosen, 0);
}

void AppCoordinator::autoRecordFinished(const std::optional<ProjectPackage>& package, bool stoppedEarly) {
    if (!autoQuit_) return;
    s_.panels.printLine(autoRecordProjectTag, package ? package->url.string() : std::string("none"));
    const int status = package && !stoppedEarly ? 0 : 1;
    s_.scheduler.after(0.5, guarded([this, status] { s_.panels.terminate(status); }));
}

// ---- Interrupted recordings -----------------------------------------------------------------

void AppCoordinator::finalize(const ProjectPackage& package, const RecordingManifest& manifest,
                              const std::string& name) {
    if (s_.finalize) {
        s_.finalize(package, manifest, name);
    } else {
        AppServices& services = AppServices::run();
        finalizeRecording(package, manifest, name, s_.settings, &services.presets(), &services.brandKits());
    }
}

void AppCoordinator::offerRecovery(std::function<void(const ProjectPackage&)> then) {
    UserDefaults& defaults = s_.settings.defaults();
    const std::filesystem::path projects(s_.settings.projectsFolderPath());
    for (const ProjectPackage& package : interruptedPackages(projects, defaults.text(activeRecordingPathKey))) {
        s_.panels.activate();
        const int answer =
            s_.panels.runAlert({"A recording didn't finish",
                                "\u201C" + packageName(package) + "\u201D was interrupted. Most of it can be recovered.",
                                {"Recover", "Move to Trash", "Later"}});
        if (answer == 1) {
            s_.panels.moveToTrash(package.url);
        } else if (answer == 0) {
            // The media checks and the manifest run off the main thread; the first project is
            // built back on it, where the settings live.
            auto repaired = std::make_shared<std::optional<RecordingManifest>>();
            auto failure = std::make_shared<std::string>();
            s_.scheduler.runInBackground(
                [package, repaired, failure] {
                    try {
                        *repaired = repairInterruptedRecording(package);
                    } catch (const std::exception& e) {
                        *failure = e.what();
                    }
                },
                guarded([this, package, repaired, failure, then] {
                    if (!*repaired) {
                        s_.panels.runAlert({"This recording couldn't be recovered", *failure, {}});
                        return;
                    }
                    finalize(package, **repaired, packageName(package));
                    if (then) then(package);
                }));
        }
    }
    if (const auto path = defaults.text(activeRecordingPathKey)) {
        if (!RecordingLock::isHeld(ProjectPackage(*path))) defaults.remove(activeRecordingPathKey);
    }
}

void AppCoordinator::runLaunchTasks(bool automationRun, std::function<void(const ProjectPackage&)> open) {
    if (s_.registerHotkeys) s_.registerHotkeys(false);
    if (automationRun) return;
    offerRecovery(guardedOpen(std::move(open)));
}

std::function<void(const ProjectPackage&)> AppCoordinator::guardedOpen(std::function<void(const ProjectPackage&)> open) {
    std::weak_ptr<bool> alive = alive_;
    return [alive, open = std::move(open)](const ProjectPackage& package) {
        if (!alive.expired() && open) open(package);
    };
}

void AppCoordinator::importVideo(const std::filesystem::path& video) {
    const std::filesystem::path projects(s_.settings.projectsFolderPath());
    auto made = std::make_shared<std::optional<ProjectPackage>>();
    auto manifest = std::make_shared<std::optional<RecordingManifest>>();
    auto failure = std::make_shared<std::string>();
    s_.scheduler.runInBackground(
        [video, projects, made, manifest, failure] {
            try {
                // The first project is built on the main thread, where the settings live.
                *made = createProjectFromVideo(video, projects,
                                               [manifest](const ProjectPackage&, const RecordingManifest& m,
                                                          const std::string&) { *manifest = m; });
            } catch (const std::exception& e) {
                *failure = e.what();
            }
        },
        guarded([this, video, made, manifest, failure] {
            if (!*made) {
                s_.panels.runAlert({"\u201C" + video.filename().string() + "\u201D couldn't be made into a project",
                                    *failure, {}});
                return;
            }
            finalize(**made, **manifest, video.stem().string());
            s_.panels.openProject(**made);
        }));
}

}  // namespace qm
