#include "app/shell/controller_take.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <exception>
#include <mutex>

#include "app/shell/live_input_sessions.hpp"
#include "capture/capture_controller.hpp"
#include "capture/capture_sessions.hpp"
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

class ControllerTake : public CaptureTake {
public:
    explicit ControllerTake(const CaptureRequest& request) {
        const CaptureDeviceSet& shared = devices();
        CaptureEnvironment environment = CaptureEnvironment::standard();
        environment.sound = shared.sound;
        controller_ = std::make_unique<CaptureController>(request, shared.mic, shared.camera, environment);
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
    ~ControllerTake() override { *alive_ = false; }

    void start(std::function<void(std::exception_ptr)> done) override {
        std::exception_ptr failure;
        try {
            controller_->start();
        } catch (...) {
            failure = std::current_exception();
        }
        if (done) done(failure);
    }
    void begin() override { controller_->begin(); }
    void stop(std::function<void(std::optional<ProjectPackage>)> done) override {
        std::optional<ProjectPackage> package = controller_->stop();
        if (done) done(std::move(package));
    }
    void cancel(std::function<void()> done) override {
        controller_->cancel();
        if (done) done();
    }
    void addFlag() override { controller_->addFlag(); }
    const CaptureRequest& request() const override { return controller_->request(); }
    RecordingClock& clock() override { return controller_->clock(); }
    void appendLatestFrame(MediaTime at) override { controller_->appendLatestFrame(at); }

private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<CaptureController> controller_;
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
