#include "capture/capture_controller.hpp"

#include "capture/control_windows.hpp"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>

#include "capture/control_windows.hpp"
#include "capture/encoder_probe.hpp"
#include "platform/desktop/trash.hpp"
#include "capture/written_take.hpp"
#include "core/capture/capture_error.hpp"
#include "core/model/log.hpp"
#include "core/package/file_io.hpp"
#include "platform/capture/capture_backend.hpp"

namespace qm {

namespace {

// Makes a new package folder: "<name>.qmproj", or "<name> 2.qmproj" and so on when that
// name is taken, created exclusively so that two takes never share a folder.
std::filesystem::path makeNewPackageFolder(const std::filesystem::path& folder, const std::string& name) {
    for (int n = 1; n < 1000; ++n) {
        const std::string base = n == 1 ? name : name + " " + std::to_string(n);
        const auto url = folder / (base + "." + std::string(ProjectPackage::fileExtension));
        if (::mkdir(url.c_str(), 0755) == 0) return url;
        if (errno != EEXIST) throw FileError("Cannot create \"" + url.string() + "\": " + systemErrorText(errno));
    }
    throw FileError("Cannot create a new package in \"" + folder.string() + "\": every name is taken");
}

}  // namespace

std::optional<std::uint64_t> availableBytes(const std::filesystem::path& path) {
    struct statvfs info{};
    if (::statvfs(path.c_str(), &info) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

CaptureEnvironment CaptureEnvironment::standard(TakeSettings settings) {
    if (sessionCaptureBackend() == CaptureBackend::portal) return portal(std::move(settings));
    CaptureEnvironment env;
    try {
        env.screen = openX11Screen();
    } catch (const std::exception&) {
        env.screen = nullptr;
    }
    env.sound = nullptr;
    env.settings = std::move(settings);
    env.accessibility = [] { return openAtspiAccessibility(); };
    env.cursorInputs = [] { return CursorInputs::x11(); };
    env.keyInputAvailable = [] { return x11RawInputAvailable(); };
    env.windowFrames = [] { return WindowTracker::FrameReader(openX11WindowFrames()); };
    env.freeSpace = availableBytes;
    env.trash = [](const std::filesystem::path& path) { moveToTrash(path); };
    env.controlWindows = recordingControlWindows;
    env.watchControlWindows = watchRecordingControlWindows;
    env.ownInput = processOwnInput();
    return env;
}

std::int64_t CaptureController::screenBitRate(int frameRate, std::int64_t width, std::int64_t height, CaptureCodec codec) {
    const double k = codec == CaptureCodec::hevc ? 0.09 : 0.14;
    double r = static_cast<double>(frameRate) * static_cast<double>(width * height) * k;
    r = std::clamp(r, 4'000'000.0, 240'000'000.0);
    return static_cast<std::int64_t>(r);
}

std::int64_t CaptureController::cameraBitRate(int width, int height) {
    return std::max<std::int64_t>(static_cast<std::int64_t>(width) * height * 30 / 8, 2'000'000);
}

std::string CaptureController::projectNameFor(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d at %H.%M.%S", &local);
    return std::string("Recording ") + text;
}

CaptureController::CaptureController(CaptureRequest request, std::shared_ptr<MicSession> mic,
                                     std::shared_ptr<CameraSession> camera, CaptureEnvironment environment)
    : request_(std::move(request)), env_(std::move(environment)), mic_(std::move(mic)), camera_(std::move(camera)) {
    const std::filesystem::path folder = env_.settings.projectsFolder ? env_.settings.projectsFolder() : "";
    if (folder.empty()) throw FileError("No projects folder is set.");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) throw FileError("Cannot create the projects folder \"" + folder.string() + "\": " + ec.message());
    projectName_ = projectNameFor(std::time(nullptr));
    package_ = ProjectPackage(makeNewPackageFolder(folder, projectName_));
    // A clash took a numbered folder: the project carries the same name as its folder.
    projectName_ = package_.url.stem().string();
    package_.createDirectories();
}

CaptureController::~CaptureController() {
    if (!finished_) cancel();
    stopTimers();
}

void CaptureController::start() {
    if (request_.target.isDevice()) {
        // No connected-device capture on this system: refused as a missing device.
        throw CaptureError::targetNotFound("That device");
    }
    if (!env_.screen) throw CaptureError::permissionDenied();
    if (env_.freeSpace) {
        if (auto free = env_.freeSpace(package_.url); free && *free < lowDiskWarningBytes && onWarning)
            onWarning("Disk space is low. Less than 2 GB is free.");
    }
    env_.screen->prepareFor(request_.target);
    const ShareableContent content = env_.screen->loadShareableContent();
    resolved_ = resolveCaptureTarget(content, request_.target, request_.hideDesktopIcons, request_.showOwnWindows,
                                     ownProcess());
    const auto choice = CaptureResolution::choice(request_.preferHEVC, resolved_->pointSize.width * resolved_->scale,
                                                  resolved_->pointSize.height * resolved_->scale, probeVideoEncoder);
    const std::int64_t bitRate = screenBitRate(request_.frameRate, choice.width, choice.height, choice.codec);
    RecordingManifest::Tracks tracks;
    screenWriter_ = std::make_shared<TrackWriter>(
        package_.recordingURL() / "screen.mov",
        TrackKind::video(static_cast<int>(choice.width), static_cast<int>(choice.height), choice.codec,
                         request_.frameRate, bitRate));
    screenWriter_->setFailureHandler([this](const std::string& reason) {
        {
            std::lock_guard guard(failureLock_);
            screenFailure_ = reason;
        }
        mustFinish(diskFilledUp(reason) ? std::string(diskFullMessage) : "The screen recording failed: " + reason);
    });
    tracks.screen = RecordingManifest::VideoTrack{"screen.mov", request_.frameRate, choice.codecTag, {}, {}, {}};

    const auto audioKind = request_.systemAudio.kind;
    if (audioKind != SystemAudioChoice::Kind::off) {
        systemWriter_ = std::make_shared<TrackWriter>(package_.recordingURL() / "system.mov", TrackKind::audio(2));
        tracks.system = RecordingManifest::AudioTrack{"system.mov", {}, 2, 48000};
    }
    ScreenCapturer::SystemSoundOpener opener;
    if (audioKind == SystemAudioChoice::Kind::allApps && env_.sound) {
        auto sound = env_.sound;
        opener = [sound](AudioBlockHandler handler) { return sound->recordSystem(2, std::move(handler)); };
    }
    screen_ = std::make_unique<ScreenCapturer>(
        env_.screen->openFrames(*resolved_), request_.frameRate, choice, screenWriter_,
        audioKind == SystemAudioChoice::Kind::allApps ? systemWriter_ : nullptr, clock_,
        [this](const std::string& reason, bool sharing) { streamEnded(reason, sharing); }, opener,
        env_.frameClock);
    if (env_.screenNotice && onWarning)
        if (auto notice = env_.screenNotice()) onWarning(*notice);
    if (audioKind == SystemAudioChoice::Kind::apps && env_.sound)
        appAudio_ = std::make_unique<AppAudioCapturer>(env_.sound, request_.systemAudio.apps, systemWriter_, clock_);

    if (request_.micID && mic_) {
        // The preview's session is reused when it runs the chosen microphone; another
        // microphone running there is replaced, so the take records the one asked for.
        if (!mic_->isRunning() || mic_->deviceID() != *request_.micID) mic_->start(*request_.micID);
        micWriter_ = std::make_shared<TrackWriter>(package_.recordingURL() / "mic.mov", TrackKind::audio(1));
        tracks.mic = RecordingManifest::AudioTrack{"mic.mov", mic_->deviceName(), 1, 48000};
        mic_->setHandler(writeSampleAtClockTime(clock_, micWriter_));
    }
    addCameraTrack(request_.cameraID, tracks);

    if (env_.takeInput) {
        TakeInput opened = env_.takeInput(request_.captureKeystrokes);
        takeInput_ = std::move(opened.source);
        if (opened.notice && onWarning) onWarning(*opened.notice);
    }
    // Keys need raw key events; clicked elements need the accessibility bus.
    const bool keyInput = takeInput_ ? takeInput_->readsKeys() : env_.keyInputAvailable && env_.keyInputAvailable();
    const bool keystrokes = request_.captureKeystrokes && keyInput;
    std::shared_ptr<Accessibility> accessibility;
    if ((request_.captureElements || keystrokes) && env_.accessibility) accessibility = env_.accessibility();
    const bool elements = request_.captureElements && accessibility != nullptr;

    RecordingManifest::Source source;
    source.kind = resolved_->kind;
    source.displayID = resolved_->displayID;
    source.windowID = resolved_->windowID;
    source.windowTitle = resolved_->windowTitle;
    source.appName = resolved_->appName;
    source.pointSize = resolved_->pointSize;
    source.pixelSize = Size2{static_cast<double>(choice.width), static_cast<double>(choice.height)};
    source.scaleFactor = resolved_->scale;
    source.globalOrigin = resolved_->globalOrigin;
    RecordingManifest::Input input;
    input.cursorLog = "cursor.bin";
    if (keystrokes) input.keyLog = "keys.ndjson";
    input.keystrokesCaptured = keystrokes;
    manifest_ = RecordingManifest(RecordingManifest::State::recording, 0, source, tracks, input);

    lock_ = RecordingLock::make(package_);
    package_.saveManifest(*manifest_);
    reserve_ = std::make_unique<ReservedSpace>(package_);
    if (env_.settings.setActiveRecordingPath) env_.settings.setActiveRecordingPath(package_.url.string());
    activePathStored_ = true;

    // The recorded rectangle: fixed for displays and areas; for a window, its frame as the
    // tracker last read it, so that positions follow the window when it moves.
    const Rect2 region{resolved_->globalOrigin.x, resolved_->globalOrigin.y, resolved_->pointSize.width,
                       resolved_->pointSize.height};
    CursorRecorder::Region regionFunction = [region] { return region; };
    if (resolved_->windowID) {
        tracker_ = std::make_shared<WindowTracker>(*resolved_->windowID, region,
                                                   env_.windowFrames ? env_.windowFrames() : WindowTracker::FrameReader{});
        tracker_->start();
        regionFunction = [tracker = tracker_] { return tracker->frame(); };
    }
    CursorInputs cursorInputs = env_.cursorInputs ? env_.cursorInputs() : CursorInputs{};
    if (takeInput_) cursorInputs.openButtons = inputOpener();
    cursor_ = std::make_unique<CursorRecorder>(package_, clock_, elements ? accessibility : nullptr,
                                               std::move(regionFunction), std::move(cursorInputs));
    cursor_->setOwnInput(env_.ownInput);
    if (keystrokes) {
        keys_ = std::make_unique<KeyRecorder>(package_, clock_, request_.logOnlyShortcuts, accessibility);
        keys_->setOwnInput(env_.ownInput);
        keysOnlyShortcuts_ = keys_->logsOnlyShortcuts();
    }

    screenWriter_->start();
    if (systemWriter_) systemWriter_->start();
    if (micWriter_) micWriter_->start();
    if (cameraWriter_) cameraWriter_->start();
    screen_->startStream();
    if (appAudio_) appAudio_->startStream();
    // Windows are left out by number, so the program's windows that appear later (its
    // recording controls among them) need a fresh filter: followed in every display take.
    ownWindowTimer_ = resolved_->displayID && resolved_->kind != RecordingManifest::SourceKind::window;
    if (ownWindowTimer_) {
        ownWindows_ = env_.screen->ownOnScreenWindowNumbers(getpid());
        controlWindows_ = ownProcess().controlWindows;
        {
            std::lock_guard guard(filterLock_);
            filter_ = resolved_->filter;
            controlsOfTheTake_ = controlWindows_;
        }
        // A recording control shown later is left out before it reaches the screen, not at the
        // next look at the program's windows.
        if (env_.watchControlWindows)
            unwatchControlWindows_ = env_.watchControlWindows([this](const std::set<std::uint32_t>& windows) {
                std::lock_guard guard(filterLock_);
                if (!filter_ || !screen_) return;
                controlsOfTheTake_.insert(windows.begin(), windows.end());
                const std::size_t before = filter_->excluded.size();
                filter_->excluded.insert(windows.begin(), windows.end());
                if (filter_->excluded.size() != before) screen_->setFilter(*filter_);
            });
    }
    startTimers();
}

RawInputOpener CaptureController::inputOpener() const {
    if (!takeInput_) return {};
    return [source = takeInput_](RawInputHandler handler) { return source->subscribe(std::move(handler)); };
}

void CaptureController::addCameraTrack(const std::optional<std::string>& cameraID, RecordingManifest::Tracks& tracks) {
    if (!cameraID || !camera_) return;
    // One open of the device serves the bubble's preview and the take.
    if (!camera_->isRunning() || camera_->deviceID() != *cameraID) camera_->start(*cameraID);
    const int width = camera_->width() / 2 * 2, height = camera_->height() / 2 * 2;
    cameraWriter_ = std::make_shared<TrackWriter>(
        package_.recordingURL() / "camera.mov",
        TrackKind::video(width, height, CaptureCodec::h264, 30, cameraBitRate(width, height)));
    tracks.camera = RecordingManifest::VideoTrack{"camera.mov", {}, {}, camera_->deviceName(), width, height};
    camera_->setHandler(writeSampleAtClockTime(clock_, cameraWriter_));
}

void CaptureController::begin() {
    activity_ = holdX11ScreenSaver();
    // Where the program's own windows cannot be left out of the picture, the first frame is
    // one the desktop drew after the countdown went away.
    if (screen_ && env_.ownWindowsInPicture)
        screen_->waitForFrameSince(hostClockNow() + std::chrono::nanoseconds(env_.ownWindowsSettle).count(),
                                   std::chrono::milliseconds(250) + env_.ownWindowsSettle);
    const HostTime start = hostClockNow();
    clock_->startAt(start);
    if (screen_) screen_->begin();
    if (cursor_) cursor_->start();
    if (keys_) keys_->start(inputOpener());
    // Once the recorders listen: a replay's first record falls on the start itself.
    if (takeInput_) takeInput_->begin(start);
    diskTimer_ = true;
}

void CaptureController::addFlag() {
    flags_.push_back(clock_->elapsed());
    package_.saveFlags(flags_);
}

void CaptureController::appendLatestFrame(MediaTime at) {
    if (screen_) screen_->appendLatestFrame(at);
}

std::optional<std::string> CaptureController::screenFailure() const {
    std::lock_guard guard(failureLock_);
    return screenFailure_;
}

void CaptureController::startTimers() {
    {
        std::lock_guard guard(timerLock_);
        timersStop_ = false;
    }
    timer_ = std::thread([this] { timerLoop(); });
}

void CaptureController::stopTimers() {
    {
        std::lock_guard guard(timerLock_);
        timersStop_ = true;
    }
    timerWake_.notify_all();
    if (timer_.joinable()) timer_.join();
}

void CaptureController::timerLoop() {
    using namespace std::chrono;
    auto nextOwn = steady_clock::now() + milliseconds(150);
    auto nextDisk = steady_clock::now() + seconds(30);
    std::unique_lock guard(timerLock_);
    while (!timersStop_) {
        timerWake_.wait_until(guard, std::min(nextOwn, nextDisk), [this] { return timersStop_; });
        if (timersStop_) break;
        const auto now = steady_clock::now();
        guard.unlock();
        if (now >= nextOwn) {
            if (ownWindowTimer_) refreshOwnWindows();
            nextOwn = now + milliseconds(150);
        }
        if (now >= nextDisk) {
            if (diskTimer_) checkDiskSpace();
            nextDisk = now + seconds(30);
        }
        guard.lock();
    }
}

OwnProcess CaptureController::ownProcess() const {
    return OwnProcess{getpid(), env_.controlWindows ? env_.controlWindows() : std::set<std::uint32_t>{}};
}

void CaptureController::refreshOwnWindows() {
    if (!env_.screen || !screen_ || !resolved_ || !resolved_->displayID) return;
    const auto current = env_.screen->ownOnScreenWindowNumbers(getpid());
    const OwnProcess own = ownProcess();
    // A window that became a recording control counts as a change too.
    if (current == ownWindows_ && own.controlWindows == controlWindows_) return;
    ownWindows_ = current;
    controlWindows_ = own.controlWindows;
    try {
        ContentFilter filter = displayFilter(env_.screen->loadShareableContent(), *resolved_->displayID,
                                             request_.hideDesktopIcons, request_.showOwnWindows, own);
        std::lock_guard guard(filterLock_);
        // A control published since `own` was read is left out all the same, and one hidden
        // since stays out.
        const OwnProcess now = ownProcess();
        controlsOfTheTake_.insert(now.controlWindows.begin(), now.controlWindows.end());
        filter.excluded.insert(controlsOfTheTake_.begin(), controlsOfTheTake_.end());
        filter_ = filter;
        screen_->setFilter(filter);
    } catch (const std::exception& error) {
        logError("capture", std::string("Couldn't refresh the capture filter: ") + error.what());
        ownWindows_.clear();  // tried again at the next tick
    }
}

void CaptureController::checkDiskSpace() {
    if (!env_.freeSpace) return;
    const auto free = env_.freeSpace(package_.url);
    if (free && *free < mustFinishBytes) mustFinish("The disk is nearly full, so recording stopped.");
}

void CaptureController::streamEnded(const std::string& reason, bool sharingStopped) {
    if (ending_) return;
    streamLost_ = true;
    if (sharingStopped) {
        // The desktop's screen sharing went away: its sentence says so, whatever was recorded.
        mustFinish(reason);
    } else if (std::holds_alternative<CaptureTarget::Window>(request_.target.value)) {
        mustFinish("The recorded window was closed.");
    } else {
        std::string description = reason.empty() ? std::string("unknown error") : reason;
        while (!description.empty() && description.back() == '.') description.pop_back();
        mustFinish("The screen stream ended: " + description + ".");
    }
}

void CaptureController::mustFinish(const std::string& message) {
    if (ending_) return;
    if (onMustFinish) onMustFinish(message);
}

void CaptureController::clearActiveRecordingPath() {
    if (activePathStored_ && env_.settings.setActiveRecordingPath) env_.settings.setActiveRecordingPath(std::nullopt);
    activePathStored_ = false;
}

void CaptureController::teardown() {
    ending_ = true;
    if (unwatchControlWindows_) unwatchControlWindows_();
    unwatchControlWindows_ = nullptr;
    stopTimers();
    ownWindowTimer_ = false;
    if (cursor_) cursor_->stop();
    cursor_.reset();
    if (keys_) keys_->stop();
    keys_.reset();
    // The recorders let go of the take's input first; its reader ends here.
    takeInput_.reset();
    if (tracker_) tracker_->stop();
    tracker_.reset();
    diskTimer_ = false;
    if (mic_) mic_->setHandler({});
    if (camera_) camera_->setHandler({});
    activity_.reset();
}

std::optional<ProjectPackage> CaptureController::stop() {
    if (finished_) return std::nullopt;
    finished_ = true;
    // The take ends when its length is measured: what the sources deliver while they are
    // taken down gets no time on the tracks, which so last exactly as long as the manifest says.
    const double elapsed = clock_->elapsed();
    clock_->stop();
    const auto pauses = clock_->pauseRecords();
    // The take ends here: frames arriving while the recorders wind down come after its end.
    if (screen_) screen_->endAt(nanosFromSeconds(elapsed));
    // After a failed screen writer (a full disk, as a rule) the room kept aside is given back
    // before the recorders write their last files and the take its manifest and project.
    if (reserve_ && screenFailure()) reserve_->release();
    teardown();
    if (camera_) camera_->drain();
    if (mic_) mic_->drain();
    const MediaTime end = nanosFromSeconds(elapsed);
    if (screen_) screen_->finish(end);
    if (appAudio_) appAudio_->finish();
    // An application-sound track whose capturer could not be made still ends as a file.
    if (systemWriter_ && !appAudio_ && request_.systemAudio.kind == SystemAudioChoice::Kind::apps) systemWriter_->finish();
    if (micWriter_) micWriter_->finish();
    if (cameraWriter_) cameraWriter_->finish();
    clearActiveRecordingPath();

    if (reserve_) reserve_->release();

    if (screenFailure()) {
        // What the screen writer wrote before it failed is kept when it reads back as a take
        // long enough to keep. Otherwise everything stays for recovery: the manifest still
        // says the take was interrupted, and no project is built over a broken screen track.
        if (auto kept = keepWrittenPart(pauses)) return kept;
        if (lock_) lock_->release();
        lock_.reset();
        package_.saveFlags(flags_);
        return std::nullopt;
    }
    if (elapsed >= minimumKeptSeconds && manifest_) {
        RecordingManifest finished = *manifest_;
        finished.state = RecordingManifest::State::finished;
        finished.duration = elapsed;
        finished.pauses = pauses;
        try {
            package_.saveManifest(finished);
        } catch (const std::exception&) {
        }
        return keepAs(finished);
    }
    if (lock_) lock_->release();
    lock_.reset();
    if (env_.trash) env_.trash(package_.url);
    return std::nullopt;
}

bool CaptureController::diskFilledUp(const std::string& reason) {
    for (const int code : {ENOSPC, EDQUOT})
        if (reason.find(systemErrorText(code)) != std::string::npos) return true;
    return false;
}

std::optional<ProjectPackage> CaptureController::keepWrittenPart(const std::vector<RecordingManifest::Pause>& pauses) {
    if (!manifest_) return std::nullopt;
    RecordingManifest kept;
    try {
        kept = manifestForWrittenMedia(package_, *manifest_);
    } catch (const std::exception& error) {
        logError("capture", std::string("Nothing of the failed take reads back: ") + error.what());
        return std::nullopt;
    }
    if (kept.duration < minimumKeptSeconds) return std::nullopt;
    kept.state = RecordingManifest::State::finished;
    // Pauses after the last written picture are not part of what was kept.
    for (const RecordingManifest::Pause& pause : pauses)
        if (pause.at < kept.duration) kept.pauses.push_back(pause);
    try {
        package_.saveManifest(kept);
    } catch (const std::exception& error) {
        logError("capture", std::string("Couldn't save the manifest of the failed take: ") + error.what());
        return std::nullopt;
    }
    return keepAs(kept);
}

ProjectPackage CaptureController::keepAs(const RecordingManifest& manifest) {
    manifest_ = manifest;
    if (lock_) lock_->release();
    lock_.reset();
    package_.saveFlags(flags_);
    if (env_.settings.finalize) env_.settings.finalize(package_, manifest, projectName_);
    return package_;
}

void CaptureController::cancel() {
    if (finished_) return;
    finished_ = true;
    teardown();
    clock_->stop();
    if (camera_) camera_->drain();
    if (mic_) mic_->drain();
    if (screen_) screen_->cancel();
    if (appAudio_) appAudio_->cancel();
    if (micWriter_) micWriter_->cancel();
    if (cameraWriter_) cameraWriter_->cancel();
    // Writers made but not handed to a capturer yet.
    if (!screen_ && screenWriter_) screenWriter_->cancel();
    if (!screen_ && !appAudio_ && systemWriter_) systemWriter_->cancel();
    clearActiveRecordingPath();
    if (reserve_) reserve_->release();
    if (lock_) lock_->release();
    lock_.reset();
    if (env_.trash) env_.trash(package_.url);
}

}  // namespace qm
