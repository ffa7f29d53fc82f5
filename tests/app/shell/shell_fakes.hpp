#pragma once
// Stand-ins for the windows, the clock, the devices and the capture of one take, so the
// recording flow runs in tests with no display. Each keeps a log of what it was asked.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/controls/recording_services.hpp"
#include "app/shell/app_coordinator.hpp"
#include "app/shell/capture_take.hpp"
#include "core/settings/app_settings.hpp"
#include "core/settings/settings_paths.hpp"
#include "core/settings/user_defaults.hpp"

namespace qm::test {

// Manual time: timers fire as advance() passes their moment, in order.
class FakeScheduler : public ShellScheduler {
public:
    TimerID after(double seconds, std::function<void()> work) override { return add(seconds, 0, std::move(work)); }
    TimerID every(double seconds, std::function<void()> work) override {
        return add(seconds, seconds, std::move(work));
    }
    void cancel(TimerID timer) override { timers_.erase(timer); }
    HostTime now() override { return now_; }
    void runInBackground(std::function<void()> work, std::function<void()> then) override {
        background_.push_back({std::move(work), std::move(then)});
    }

    double seconds() const { return static_cast<double>(now_) / 1e9; }
    // Moves time forward to `seconds` (absolute), firing every timer due on the way.
    void advanceTo(double seconds) {
        const HostTime end = toNanos(seconds);
        for (;;) {
            auto next = std::min_element(timers_.begin(), timers_.end(),
                                         [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
            if (next == timers_.end() || next->second.due > end) break;
            now_ = next->second.due;
            auto work = next->second.work;
            if (next->second.period > 0) {
                next->second.due += next->second.period;
            } else {
                timers_.erase(next);
            }
            work();
        }
        now_ = end;
    }
    void advanceBy(double seconds) { advanceTo(this->seconds() + seconds); }
    // Runs the background work handed over so far, each followed by its main-thread part.
    void drainBackground() {
        while (!background_.empty()) {
            auto job = std::move(background_.front());
            background_.erase(background_.begin());
            job.first();
            job.second();
        }
    }
    std::size_t pendingTimers() const { return timers_.size(); }

private:
    struct Timer {
        HostTime due;
        HostTime period;
        std::function<void()> work;
    };
    static HostTime toNanos(double seconds) { return static_cast<HostTime>(std::llround(seconds * 1e9)); }
    TimerID add(double seconds, double period, std::function<void()> work) {
        const TimerID id = next_++;
        timers_[id] = Timer{now_ + toNanos(seconds), toNanos(period), std::move(work)};
        return id;
    }

    HostTime now_ = 0;
    TimerID next_ = 1;
    std::map<TimerID, Timer> timers_;
    std::vector<std::pair<std::function<void()>, std::function<void()>>> background_;
};

class FakePanels : public ShellPanels {
public:
    bool access = true;
    std::vector<ScreenInfo> screenList{{1, {0, 0, 1600, 1000}}, {2, {1600, 0, 1280, 800}}};
    std::optional<ScreenInfo> pointerScreen = ScreenInfo{1, {0, 0, 1600, 1000}};
    // Answers for the coming alerts, in order; the first button when none is left.
    std::vector<int> answers;
    bool editorOpen = false;
    // Runs inside the next alert, as a command that arrives while a question is up.
    std::function<void()> duringAlert;

    std::vector<std::string> events;  // every call, in order
    std::vector<AlertContent> alerts;
    std::vector<ProjectPackage> opened;
    std::vector<std::string> notices;
    std::vector<std::string> hudWarnings;
    std::vector<std::pair<std::string, std::string>> lines;
    std::vector<std::string> reasons;
    std::vector<ActivationPolicy> policies;
    std::vector<std::filesystem::path> trashed;
    std::optional<int> exitCode;
    bool pickerVisible = false;
    bool overlayUp = false;
    bool countdownVisible = false;
    bool escMonitor = false;
    bool hudVisible = false;
    bool bubbleVisible = false;
    // What the overlay reports when asked to confirm its area.
    std::function<bool()> confirmArea = [] { return false; };

    int count(const std::string& event) const {
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }

    bool screenCaptureAccess() override { return access; }
    void showOnboarding() override { events.push_back("onboarding"); }
    void showPickerBar() override { pickerVisible = true; events.push_back("picker"); }
    void hidePickerBar() override { pickerVisible = false; events.push_back("hidePicker"); }
    void beginSelectionOverlay(RecordingMode) override { overlayUp = true; events.push_back("overlay"); }
    void closeSelectionOverlay() override { overlayUp = false; events.push_back("closeOverlay"); }
    bool confirmOverlayArea() override { return confirmArea(); }
    void showCountdown(const std::optional<ScreenInfo>&) override { countdownVisible = true; events.push_back("countdown"); }
    void hideCountdown() override { countdownVisible = false; events.push_back("hideCountdown"); }
    void installEscapeMonitor() override { escMonitor = true; }
    void removeEscapeMonitor() override { escMonitor = false; }
    void showRecordingControls(const std::optional<ScreenInfo>&) override { hudVisible = true; events.push_back("hud"); }
    void hideRecordingControls() override { hudVisible = false; events.push_back("hideHud"); }
    void setRecordingControlsWarning(const std::string& message) override {
        EXPECT_TRUE(hudVisible) << "a warning on hidden recording controls is lost";
        hudWarnings.push_back(message);
    }
    void showFlagMark() override { events.push_back("flagMark"); }
    void showCameraBubble() override { bubbleVisible = true; }
    void hideCameraBubble() override { bubbleVisible = false; }
    void startPrompterIfVisible() override {}
    void togglePrompter() override { events.push_back("prompter"); }
    int runAlert(const AlertContent& alert) override {
        alerts.push_back(alert);
        events.push_back("alert:" + alert.title);
        if (auto hook = std::exchange(duringAlert, nullptr)) hook();
        if (answers.empty()) return 0;
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    void openProject(const ProjectPackage& package) override {
        opened.push_back(package);
        editorOpen = true;
        events.push_back("open");
    }
    bool hasOpenEditor() const override { return editorOpen; }
    void setLastEditorNotice(const std::string& notice) override { notices.push_back(notice); }
    void activate() override {}
    void activateOwnerOfWindow(std::uint32_t id) override { events.push_back("raise:" + std::to_string(id)); }
    void setActivationPolicy(ActivationPolicy policy) override { policies.push_back(policy); }
    void refreshStatusItem() override {
        if (onRefreshStatusItem) onRefreshStatusItem();
    }
    std::function<void()> onRefreshStatusItem;
    std::vector<ScreenInfo> screens() override { return screenList; }
    std::optional<ScreenInfo> screenUnderPointer() override { return pointerScreen; }
    std::optional<ScreenInfo> mainScreen() override {
        if (screenList.empty()) return std::nullopt;
        return screenList.front();
    }
    bool moveToTrash(const std::filesystem::path& path) override {
        trashed.push_back(path);
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
        return true;
    }
    void printLine(std::string_view tag, std::string_view text) override { lines.emplace_back(tag, text); }
    void printReason(std::string_view text) override { reasons.emplace_back(text); }
    void terminate(int code) override {
        exitCode = code;
        events.push_back("terminate");
    }
};

class FakeInputs : public InputSessions {
public:
    std::vector<CaptureDeviceInfo> mics{{"mic-1", "Desk microphone"}};
    std::vector<CaptureDeviceInfo> cams{{"cam-1", "Webcam"}};
    bool micAccess = true;
    bool cameraAccess = true;
    bool micRunning = false;
    bool camRunning = false;
    int micStops = 0;
    int cameraStops = 0;

    std::vector<CaptureDeviceInfo> microphones() override { return mics; }
    std::vector<CaptureDeviceInfo> cameras() override { return cams; }
    bool requestMicrophoneAccess() override { return micAccess; }
    bool requestCameraAccess() override { return cameraAccess; }
    void startMicrophone(const std::string&) override { micRunning = true; }
    void stopMicrophone() override {
        micRunning = false;
        ++micStops;
    }
    void startCamera(const std::string&) override { camRunning = true; }
    void stopCamera() override {
        camRunning = false;
        ++cameraStops;
    }
    bool cameraRunning() const override { return camRunning; }
};

// What the fake takes did, shared with the test after the coordinator dropped them.
struct TakeLog {
    int made = 0;
    int begun = 0;
    int stopped = 0;
    int cancelled = 0;
    int flags = 0;
    std::vector<double> beginTimes;  // scheduler seconds at each begin
    std::vector<CaptureRequest> requests;
    std::vector<MediaTime> reappended;
};

// One take. By default its start succeeds at once, its stop returns `package`, its cancel
// ends at once; `holdStart`/`holdStop` keep those answers until the test releases them.
class FakeTake : public CaptureTake {
public:
    FakeTake(CaptureRequest request, TakeLog& log, FakeScheduler& scheduler) : request_(std::move(request)), log_(log), scheduler_(scheduler) {}

    std::exception_ptr startError;
    std::optional<std::string> warningAtStart;
    std::optional<ProjectPackage> package = ProjectPackage("/projects/Recording.qmproj");
    bool holdStart = false;
    bool holdStop = false;
    std::function<void(std::exception_ptr)> pendingStart;
    std::function<void(std::optional<ProjectPackage>)> pendingStop;

    // Give the held start or stop its answer. Like the real take, the fake lets go of the
    // callback as it answers: the callback may hold the take itself.
    void releaseStart(std::exception_ptr error) { std::exchange(pendingStart, nullptr)(error); }
    void releaseStop(std::optional<ProjectPackage> answer) { std::exchange(pendingStop, nullptr)(std::move(answer)); }

    void start(std::function<void(std::exception_ptr)> done) override {
        if (warningAtStart && onWarning) onWarning(*warningAtStart);
        if (holdStart) {
            pendingStart = std::move(done);
            return;
        }
        done(startError);
    }
    void begin() override {
        ++log_.begun;
        log_.beginTimes.push_back(scheduler_.seconds());
        clock_.startAt(scheduler_.now());
    }
    void stop(std::function<void(std::optional<ProjectPackage>)> done) override {
        ++log_.stopped;
        if (holdStop) {
            pendingStop = std::move(done);
            return;
        }
        done(package);
    }
    void cancel(std::function<void()> done) override {
        ++log_.cancelled;
        done();
    }
    void addFlag() override { ++log_.flags; }
    const CaptureRequest& request() const override { return request_; }
    RecordingClock& clock() override { return clock_; }
    void appendLatestFrame(MediaTime at) override { log_.reappended.push_back(at); }

private:
    CaptureRequest request_;
    TakeLog& log_;
    FakeScheduler& scheduler_;
    RecordingClock clock_;
};

// A coordinator over fakes, with its own settings file in a temporary folder.
class CoordinatorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "qm-shell-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        paths.configHome = root / "config";
        paths.dataHome = root / "data";
        paths.videosFolder = root / "Videos";
        defaults = std::make_unique<UserDefaults>(paths.settingsFile());
        settings = std::make_unique<AppSettings>(*defaults, paths);
        settings->setOnboardingDone(true);
    }
    void TearDown() override {
        coordinator.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // Each take the coordinator makes is a FakeTake, shaped by `shapeTake` first.
    AppCoordinator& make() {
        AppCoordinator::Services services{panels, scheduler, inputs, *settings,
                                          [this](bool all) { registrations.push_back(all ? 6 : 2); },
                                          [this](const CaptureRequest& request) -> std::unique_ptr<CaptureTake> {
                                              if (makeError) std::rethrow_exception(makeError);
                                              ++takes.made;
                                              takes.requests.push_back(request);
                                              auto take = std::make_unique<FakeTake>(request, takes, scheduler);
                                              if (shapeTake) shapeTake(*take);
                                              lastTake = take.get();
                                              return take;
                                          },
                                          {}};
        coordinator = std::make_unique<AppCoordinator>(std::move(services));
        coordinator->setObserver([this](AppCoordinator::Published field) {
            if (field == AppCoordinator::Published::countdownValue)
                countdownValues.push_back(coordinator->countdownValue());
        });
        return *coordinator;
    }

public:
    std::filesystem::path root;
    SettingsPaths paths;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppSettings> settings;
    FakePanels panels;
    FakeScheduler scheduler;
    FakeInputs inputs;
    TakeLog takes;
    std::function<void(FakeTake&)> shapeTake;
    std::exception_ptr makeError;
    FakeTake* lastTake = nullptr;
    std::vector<int> registrations;
    std::vector<int> countdownValues;
    std::unique_ptr<AppCoordinator> coordinator;
};

}  // namespace qm::test
