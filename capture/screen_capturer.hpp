#pragma once
// Records the picture of a display, window or area, and with all applications' sound chosen
// also the system's sound. Frames are grabbed at the request's frame rate when something
// changed; the newest one is kept and written at its media time. The video never has a
// hole: the newest frame is written at zero when recording begins, again 0.9 s of recording
// after the last one written while the screen stays still, at every resume point and at the end.
#include <chrono>
#include <atomic>
#include <limits>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "capture/serial_queue.hpp"
#include "capture/track_writer.hpp"
#include "core/capture/capture_clock.hpp"
#include "core/capture/capture_resolution.hpp"
#include "core/capture/recording_clock.hpp"
#include "platform/audio/sound_server.hpp"
#include "platform/capture/screen_source.hpp"

namespace qm {

class ScreenCapturer {
public:
    // Called once, on the capture thread, when the stream stops by itself (the window
    // closed, the display went away, screen sharing ended): the stream's reason, and whether
    // screen sharing itself ended (the sentence is then the whole message) rather than the
    // recorded source going away.
    using LostHandler = std::function<void(const std::string& reason, bool sharingStopped)>;
    // Opens the system's sound for the audio writer; called when the stream starts.
    using SystemSoundOpener = std::function<std::unique_ptr<AudioStream>(AudioBlockHandler)>;

    struct Statistics {
        std::int64_t delivered = 0;    // changed frames the stream grabbed
        std::int64_t queueDropped = 0; // grabbed frames lost because the capture queue was full
        std::int64_t written = 0;      // frames the writer took (heartbeat repeats included)
        std::int64_t writerDropped = 0;
        std::int64_t soundFramesDelivered = 0;  // by the system's sound, when recorded
    };

    // `frameClock` paces the grabs, stamps the frames and times the still screen's repeats
    // (the host clock when null).
    ScreenCapturer(std::unique_ptr<FrameSource> frames, int frameRate, CaptureResolution::Choice choice,
                   std::shared_ptr<TrackWriter> writer, std::shared_ptr<TrackWriter> audioWriter,
                   std::shared_ptr<RecordingClock> clock, LostHandler lostHandler, SystemSoundOpener openSystemSound = {},
                   std::shared_ptr<CaptureClock> frameClock = nullptr);
    ~ScreenCapturer();
    ScreenCapturer(const ScreenCapturer&) = delete;
    ScreenCapturer& operator=(const ScreenCapturer&) = delete;

    // Starts grabbing (and the system sound); frames only update the newest frame until begin().
    void startStream();
    // Recording begins: the newest frame is written at zero and the heartbeat starts.
    void begin();
    // Waits, at most `limit`, until the stream delivered a frame grabbed at `since` or later
    // (a picture without the windows that closed just before); false when none came.
    bool waitForFrameSince(HostTime since, std::chrono::milliseconds limit);
    // Writes the newest frame again at `t` (after a resume).
    void appendLatestFrame(MediaTime t);
    // Writes the last frame at `end`, stops the stream and finishes both writers.
    void finish(MediaTime end);
    // Takes no frame later than `end` from now on: frames still arriving while the take
    // winds down belong after its end. finish() does the same.
    void endAt(MediaTime end) { cutoff_ = end; }
    // Stops the stream and cancels both writers.
    void cancel();
    // Changes which windows a display recording leaves out.
    void setFilter(const ContentFilter& filter);

    Statistics statistics() const;
    const CaptureResolution::Choice& choice() const { return choice_; }

    static constexpr std::size_t queueDepth = 6;
    // Recording time after the last frame written at which a still screen's frame is written again.
    static constexpr MediaTime repeatAfter = nanosPerSecond * 9 / 10;

private:
    void streamLoop(std::stop_token stop);
    void stopStream();
    void handleFrame(std::shared_ptr<const PixelBuffer> frame, HostTime host);
    // Asks for the repeat of a still screen's frame when one is due at `now`.
    void scheduleRepeat(HostTime now);
    void repeatLatest();
    // Writes the newest frame again at each time a repeat fell due, up to `until`. On queue_.
    void appendRepeatsUntil(MediaTime until);
    bool appendFrame(const std::shared_ptr<const PixelBuffer>& frame, MediaTime t);

    std::unique_ptr<FrameSource> frames_;
    int frameRate_;
    CaptureResolution::Choice choice_;
    std::shared_ptr<TrackWriter> writer_;
    std::shared_ptr<TrackWriter> audioWriter_;
    std::shared_ptr<RecordingClock> clock_;
    std::shared_ptr<CaptureClock> frameClock_;
    LostHandler lostHandler_;
    SystemSoundOpener openSystemSound_;

    SerialQueue queue_{"capture.screen"};
    SerialQueue audioQueue_{"capture.audio"};
    std::unique_ptr<AudioStream> systemSound_;
    std::jthread stream_;
    std::atomic<bool> streaming_{false};
    std::atomic<bool> heartbeatOn_{false};
    // A repeat task waits on queue_; it writes every repeat due by repeatDueBy_, the newest
    // recording time at which the stream found one due, so the stream asks again while it waits.
    std::atomic<bool> repeatPending_{false};
    std::atomic<MediaTime> repeatDueBy_{std::numeric_limits<MediaTime>::min()};
    // The media time of the last frame written, for the stream thread; min() before the first.
    std::atomic<MediaTime> lastWritten_{std::numeric_limits<MediaTime>::min()};
    std::atomic<MediaTime> cutoff_{std::numeric_limits<MediaTime>::max()};

    // Touched only on queue_.
    std::shared_ptr<const PixelBuffer> latestFrame_;
    HostTime latestHost_ = 0;
    std::optional<MediaTime> lastAppendedMedia_;
    bool began_ = false;

    mutable std::mutex statsLock_;
    Statistics stats_;
};

}  // namespace qm
