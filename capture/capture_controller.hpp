#pragma once
// One take: set up before the countdown (package, writers, streams, manifest, lock and input
// recorders), begun when the countdown ends, paused and resumed through its clock, then
// stopped into a kept package with its first project, or cancelled into the Trash.
//
// The calls are made from one thread, the caller's. onWarning and onMustFinish may be called
// from the controller's own threads (the disk check, a lost stream, a failed writer); the
// caller hands them to its main thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "capture/app_audio_capturer.hpp"
#include "capture/capture_sessions.hpp"
#include "capture/cursor_recorder.hpp"
#include "capture/key_recorder.hpp"
#include "capture/own_input.hpp"
#include "capture/screen_capturer.hpp"
#include "capture/take_settings.hpp"
#include "capture/track_writer.hpp"
#include "capture/window_tracker.hpp"
#include "capture/written_take.hpp"
#include "core/capture/capture_request.hpp"
#include "core/capture/capture_target.hpp"
#include "core/package/recording_lock.hpp"
#include "platform/capture/portal_screen.hpp"
#include "platform/capture/screen_source.hpp"
#include "platform/input/input_access.hpp"

namespace qm {

// The clicks, scrolls and keys of a take where the display server gives none (Wayland), and
// what the user should know when there are none.
struct TakeInput {
    std::shared_ptr<TakeInputSource> source;  // null: this take has no clicks, scrolls or keys
    std::optional<std::string> notice;
};

// What a take talks to: this computer's X11 display, sound server and accessibility bus by
// default, and the settings it is given.
struct CaptureEnvironment {
    std::shared_ptr<ScreenSource> screen;
    std::shared_ptr<SoundServer> sound;      // null: no system or application sound
    TakeSettings settings;                   // the projects folder, "activeRecordingPath", the first project
    std::function<std::shared_ptr<Accessibility>()> accessibility;  // null answer: no bus
    std::function<CursorInputs()> cursorInputs;
    std::function<bool()> keyInputAvailable;
    // Opened when the take is set up, in place of the display's own buttons and keys (keys only
    // when asked for); unset on X11.
    std::function<TakeInput(bool keys)> takeInput;
    std::function<WindowTracker::FrameReader()> windowFrames;  // for window takes
    // Free bytes for the package's volume; none when it cannot be read.
    std::function<std::optional<std::uint64_t>(const std::filesystem::path&)> freeSpace;
    std::function<void(const std::filesystem::path&)> trash;  // moves a package away
    // The program's recording-control windows, always left out; called from any thread.
    std::function<std::set<std::uint32_t>()> controlWindows;
    // Hears of every change of the control windows as it is published (on the publishing
    // thread); the answer stops listening. Null: only the regular look finds new ones.
    std::function<std::function<void()>(std::function<void(const std::set<std::uint32_t>&)>)> watchControlWindows;
    // The presses the program's own windows received and its hot keys, left out of the logs;
    // null: every press is the user's work.
    std::shared_ptr<OwnInput> ownInput;
    // Something the user should know about this take's picture once its stream runs (a
    // desktop that draws the cursor into the frames); none when all is as usual.
    std::function<std::optional<std::string>()> screenNotice;
    // Paces and stamps the screen's grabs and times a still screen's repeats; the host clock
    // when null.
    std::shared_ptr<CaptureClock> frameClock;
    // The program's own windows are in the picture (the desktop's screen sharing shows every
    // window): the take's first frame waits for one drawn after the countdown closed, and
    // `ownWindowsSettle` later still where a window that went stays covered for that long.
    bool ownWindowsInPicture = false;
    std::chrono::milliseconds ownWindowsSettle{0};

    // This session's screen: X11, or on a Wayland desktop (or with QM_CAPTURE=portal) the
    // desktop's screen-cast portal.
    static CaptureEnvironment standard(TakeSettings settings);
    // The screen-cast portal, its restore token kept in `settings`; `options` give the rest.
    // `inputAccess` tells whether the input reader may read the input devices (this computer's
    // account by default).
    static CaptureEnvironment portal(TakeSettings settings, PortalOptions options = {},
                                     InputAccessProbes inputAccess = InputAccessProbes::system());
};

// The free space for ordinary files on the volume holding `path`.
std::optional<std::uint64_t> availableBytes(const std::filesystem::path& path);

class CaptureController {
public:
    static constexpr double minimumKeptSeconds = 0.5;
    static constexpr std::uint64_t lowDiskWarningBytes = 2'000'000'000;
    static constexpr std::uint64_t mustFinishBytes = 500'000'000;
    static constexpr const char* diskFullMessage = "The disk filled up, so recording stopped.";

    // Creates the projects folder and this take's package (a new folder, never an existing
    // one). Throws FileError (or CaptureError) when it cannot.
    CaptureController(CaptureRequest request, std::shared_ptr<MicSession> mic, std::shared_ptr<CameraSession> camera,
                      CaptureEnvironment environment);
    ~CaptureController();
    CaptureController(const CaptureController&) = delete;
    CaptureController& operator=(const CaptureController&) = delete;

    // Sets everything up and starts the streams; the clock does not run yet. Throws
    // CaptureError or the failing step's error; the caller then calls cancel().
    void start();
    // The countdown ended: the clock starts, the screen's first frame is written, the
    // recorders start.
    void begin();
    // Ends the take. The kept package (at least 0.5 s recorded); none when it was too short
    // (it went to the Trash) or when stop or cancel already ran. When the screen writer failed
    // (see screenFailure()), the part it wrote is kept when at least 0.5 s of it reads back;
    // otherwise none, and the package stays as written for recovery.
    std::optional<ProjectPackage> stop();
    // Discards the take: everything stops, the package goes to the Trash.
    void cancel();
    // A flag at the recording time now (the moment of the pause while paused).
    void addFlag();
    // Writes the newest screen frame again at a media time (after a resume).
    void appendLatestFrame(MediaTime at);

    const CaptureRequest& request() const { return request_; }
    RecordingClock& clock() { return *clock_; }
    const ProjectPackage& package() const { return package_; }
    const std::string& projectName() const { return projectName_; }
    const std::optional<RecordingManifest>& manifest() const { return manifest_; }
    const std::vector<double>& flags() const { return flags_; }
    // Why the screen writer failed during the take, when it did.
    std::optional<std::string> screenFailure() const;
    // Whether the screen stream ended by itself during the take (the take then stopped early).
    bool streamLost() const { return streamLost_; }
    // Whether the key log holds only shortcuts (chosen, or because the focus cannot be known).
    bool keysOnlyShortcuts() const { return keysOnlyShortcuts_; }

    std::function<void(const std::string&)> onWarning;
    std::function<void(const std::string&)> onMustFinish;

    // The bit rate of a screen track (bits per second).
    static std::int64_t screenBitRate(int frameRate, std::int64_t width, std::int64_t height, CaptureCodec codec);
    static std::int64_t cameraBitRate(int width, int height);
    // "Recording yyyy-MM-dd at HH.mm.ss" for a local time.
    static std::string projectNameFor(std::time_t when);

private:
    // Where the recorders' buttons and keys come from: the take's input, else the display.
    RawInputOpener inputOpener() const;
    void addCameraTrack(const std::optional<std::string>& cameraID, RecordingManifest::Tracks& tracks);
    void teardown();
    void startTimers();
    void stopTimers();
    void timerLoop();
    void checkDiskSpace();
    void refreshOwnWindows();
    // This process, with its recording-control windows as they are now.
    OwnProcess ownProcess() const;
    void streamEnded(const std::string& reason, bool sharingStopped);
    void mustFinish(const std::string& message);
    void clearActiveRecordingPath();
    // Whether a writer's failure came from a full disk or an exhausted quota.
    static bool diskFilledUp(const std::string& reason);
    // The failed take's written part as a kept package; none when too little reads back.
    std::optional<ProjectPackage> keepWrittenPart(const std::vector<RecordingManifest::Pause>& pauses);
    // Keeps the take with `manifest` (already saved): the lock goes, the flags and the first
    // project are written.
    ProjectPackage keepAs(const RecordingManifest& manifest);

    CaptureRequest request_;
    CaptureEnvironment env_;
    ProjectPackage package_;
    std::string projectName_;
    std::shared_ptr<RecordingClock> clock_ = std::make_shared<RecordingClock>();
    std::optional<ResolvedTarget> resolved_;
    std::unique_ptr<ScreenCapturer> screen_;
    std::shared_ptr<TrackWriter> screenWriter_;
    std::shared_ptr<TrackWriter> systemWriter_;
    std::unique_ptr<AppAudioCapturer> appAudio_;
    std::unique_ptr<CursorRecorder> cursor_;
    std::unique_ptr<KeyRecorder> keys_;
    std::shared_ptr<TakeInputSource> takeInput_;
    std::shared_ptr<WindowTracker> tracker_;
    std::shared_ptr<TrackWriter> micWriter_;
    std::shared_ptr<TrackWriter> cameraWriter_;
    std::optional<RecordingManifest> manifest_;
    std::vector<double> flags_;
    std::unique_ptr<ScreenSaverHold> activity_;
    bool finished_ = false;
    std::unique_ptr<RecordingLock> lock_;
    std::unique_ptr<ReservedSpace> reserve_;  // given back when the take ends
    std::shared_ptr<MicSession> mic_;
    std::shared_ptr<CameraSession> camera_;
    std::set<std::uint32_t> ownWindows_;
    std::set<std::uint32_t> controlWindows_;  // as the filter last left them out
    std::mutex filterLock_;
    std::optional<ContentFilter> filter_;     // the display filter last given to the screen
    // Every window that was a recording control in this take, under filterLock_: a hidden control
    // stays left out, since the frame its window manager held it in can still show its last
    // picture for a moment after it goes.
    std::set<std::uint32_t> controlsOfTheTake_;
    std::function<void()> unwatchControlWindows_;
    bool ownWindowTimer_ = false;
    bool diskTimer_ = false;
    bool keysOnlyShortcuts_ = false;
    bool activePathStored_ = false;

    // The timer thread (own windows every 0.15 s, free space every 30 s).
    std::mutex timerLock_;
    std::condition_variable timerWake_;
    bool timersStop_ = false;
    std::thread timer_;
    std::atomic<bool> ending_{false};   // stop or cancel began: lost streams are ignored
    std::atomic<bool> streamLost_{false};
    std::atomic<bool> mustFinishSent_{false};
    mutable std::mutex failureLock_;
    std::optional<std::string> screenFailure_;
};

}  // namespace qm
