#include "app/shell/controller_take.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>

#include "app/shell/app_services.hpp"
#include "app/shell/live_input_sessions.hpp"
#include "capture/capture_controller.hpp"
#include "capture/capture_sessions.hpp"
#include "core/model/log.hpp"
#include "platform/audio/sound_server.hpp"
#include "platform/camera/camera_source.hpp"
#include "platform/capture/screen_source.hpp"

namespace qm {

namespace {

// The capture devices of the run, opened on first use and shared with the picker's preview.
const CaptureDeviceSet& devices() { return runCaptureDevices(); }

// Runs `work` on the main thread, after the caller returns; nothing once the application is gone.
void onMainThread(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

// The slow steps (setting a take up, finishing its files and project, discarding it) run on
// the take's own worker thread, one at a time, so that the windows keep painting and
// answering; their answers come back on the main thread.
class ControllerTake : public CaptureTake {
public:
    explicit ControllerTake(const CaptureRequest& request) {
        const CaptureDeviceSet& shared = devices();
        CaptureEnvironment environment = AppServices::run().captureEnvironment();
        environment.sound = shared.sound;
        // The settings store belongs to the main thread: the worker's writes are handed to it,
        // in the order they were made.
        if (auto store = environment.settings.setActiveRecordingPath) {
            environment.settings.setActiveRecordingPath = [store](const std::optional<std::string>& path) {
                onMainThread([store, path] { store(path); });
            };
        }
        controller_ = std::make_shared<CaptureController>(request, shared.mic, shared.camera, environment);
        // The controller reports from its own threads; the coordinator hears on the main thread.
        auto alive = alive_;
        controller_->onWarning = [this, alive](const std::string& text) {
            onMainThread([this, alive, text] {
                if (*alive && onWarning) onWarning(text);
            });
        };
        controller_->onMustFinish = [this, alive](const std::string& text) {
            onMainThread([this, alive, text] {
                if (*alive && onMustFinish) onMustFinish(text);
            });
        };
    }
    ~ControllerTake() override {
        *alive_ = false;
        // A step that still runs holds the controller and ends on its own; its answer still comes.
        if (worker_.joinable()) worker_.detach();
    }

    void start(std::function<void(std::exception_ptr)> done) override {
        runOnWorker([controller = controller_, done = std::move(done)]() mutable {
            std::exception_ptr failure;
            try {
                controller->start();
            } catch (...) {
                failure = std::current_exception();
            }
            onMainThread([done = std::move(done), failure] {
                if (done) done(failure);
            });
        });
    }
    void begin() override { controller_->begin(); }
    void stop(std::function<void(std::optional<ProjectPackage>)> done) override {
        runOnWorker([controller = controller_, done = std::move(done)]() mutable {
            std::optional<ProjectPackage> package;
            try {
                package = controller->stop();
            } catch (const std::exception& error) {
                logError("capture", std::string("Finishing the take failed: ") + error.what());
            }
            onMainThread([done = std::move(done), package] {
                if (done) done(package);
            });
        });
    }
    void cancel(std::function<void()> done) override {
        runOnWorker([controller = controller_, done = std::move(done)]() mutable {
            try {
                controller->cancel();
            } catch (const std::exception& error) {
                logError("capture", std::string("Discarding the take failed: ") + error.what());
            }
            onMainThread([done = std::move(done)] {
                if (done) done();
            });
        });
    }
    void addFlag() override { controller_->addFlag(); }
    const CaptureRequest& request() const override { return controller_->request(); }
    RecordingClock& clock() override { return controller_->clock(); }
    void appendLatestFrame(MediaTime at) override { controller_->appendLatestFrame(at); }

private:
    // Steps never overlap: each one's thread first waits for the step before it. The UI
    // thread never waits for a step; the flow gets every answer, even after it let go of the
    // take (a countdown cancelled with Escape drops the take and waits for the answer).
    void runOnWorker(std::function<void()> step) {
        worker_ = std::thread([previous = std::move(worker_), step = std::move(step)]() mutable {
            if (previous.joinable()) previous.join();
            step();
        });
    }

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::shared_ptr<CaptureController> controller_;
    std::thread worker_;
};

}  // namespace

bool windowOnScreen(std::uint32_t windowID) {
    try {
        const std::unique_ptr<ScreenSource> screen = openX11Screen();
        if (!screen) return false;
        const ShareableContent content = screen->loadShareableContent();
        return std::any_of(content.windows.begin(), content.windows.end(),
                           [&](const ShareableWindow& w) { return w.windowID == windowID; });
    } catch (const std::exception&) {
        return false;
    }
}

CaptureTakeFactory controllerTakeFactory() {
    return [](const CaptureRequest& request) -> std::unique_ptr<CaptureTake> {
        return std::make_unique<ControllerTake>(request);
    };
}

}  // namespace qm
