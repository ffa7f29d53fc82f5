#include "capture/screen_capturer.hpp"

#include <chrono>
#include <thread>

#include "core/capture/capture_error.hpp"
#include "core/model/log.hpp"

namespace qm {

ScreenCapturer::ScreenCapturer(std::unique_ptr<FrameSource> frames, int frameRate, CaptureResolution::Choice choice,
                               std::shared_ptr<TrackWriter> writer, std::shared_ptr<TrackWriter> audioWriter,
                               std::shared_ptr<RecordingClock> clock, LostHandler lostHandler,
                               SystemSoundOpener openSystemSound, std::shared_ptr<CaptureClock> frameClock)
    : frames_(std::move(frames)), frameRate_(std::max(1, frameRate)), choice_(std::move(choice)),
      writer_(std::move(writer)), audioWriter_(std::move(audioWriter)), clock_(std::move(clock)),
      frameClock_(frameClock ? std::move(frameClock) : CaptureClock::host()), lostHandler_(std::move(lostHandler)),
      openSystemSound_(std::move(openSystemSound)) {}

ScreenCapturer::~ScreenCapturer() {
    stopStream();
    queue_.drain();
    audioQueue_.drain();
}

void ScreenCapturer::startStream() {
    if (streaming_.exchange(true)) return;
    if (audioWriter_ && openSystemSound_) {
        // Sound blocks are handed to their own queue, which alone appends to the audio writer.
        systemSound_ = openSystemSound_([this](std::span<const float> samples, int channels, HostTime host) {
            auto block = std::make_shared<std::vector<float>>(samples.begin(), samples.end());
            audioQueue_.post([this, block, channels, host] {
                const auto t = clock_->mediaTimeForHostTime(host);
                if (t) audioWriter_->append(CaptureSample::audio(block, channels), *t);
            });
        });
    }
    stream_ = std::jthread([this](std::stop_token stop) { streamLoop(stop); });
}

void ScreenCapturer::streamLoop(std::stop_token stop) {
    const std::int64_t interval = nanosPerSecond / frameRate_;
    HostTime next = frameClock_->now();
    while (streaming_.load() && !stop.stop_requested()) {
        next += interval;
        std::shared_ptr<PixelBuffer> frame;
        try {
            frame = frames_->grabIfChanged();
        } catch (const std::exception& e) {
            logMessage(LogLevel::error, "capture", std::string("Stream stopped: ") + e.what());
            // Nothing is written after this, not even a repeat of the last picture: the end of
            // the take is the end of the stream.
            heartbeatOn_ = false;
            streaming_ = false;
            const auto* capture = dynamic_cast<const CaptureError*>(&e);
            const bool sharing = capture && capture->kind() == CaptureError::Kind::sharingStopped;
            if (lostHandler_) lostHandler_(e.what(), sharing);
            return;
        }
        if (frame) {
            const HostTime host = frameClock_->now();
            std::lock_guard guard(statsLock_);
            ++stats_.delivered;
            if (queue_.backlog() >= queueDepth) {
                ++stats_.queueDropped;
            } else {
                queue_.post([this, frame = std::shared_ptr<const PixelBuffer>(std::move(frame)), host] { handleFrame(frame, host); });
            }
        }
        const HostTime now = frameClock_->now();
        scheduleRepeat(now);
        if (next > now)
            frameClock_->sleepUntil(next, stop);
        else
            next = now;  // behind: grab again at once, do not try to catch up
    }
}

bool ScreenCapturer::appendFrame(const std::shared_ptr<const PixelBuffer>& frame, MediaTime t) {
    if (t > cutoff_.load()) return false;
    const bool taken = writer_->append(CaptureSample::video(frame), t);
    if (taken) {
        lastAppendedMedia_ = t;
        lastWritten_ = t;
    }
    return taken;
}

void ScreenCapturer::handleFrame(std::shared_ptr<const PixelBuffer> frame, HostTime host) {
    latestFrame_ = std::move(frame);
    latestHost_ = host;
    if (!began_) return;
    const auto t = clock_->mediaTimeForHostTime(host);
    if (!t) return;
    appendFrame(latestFrame_, *t);
}

void ScreenCapturer::scheduleRepeat(HostTime now) {
    if (!heartbeatOn_.load()) return;
    // The last frame written as far as the queue has got: never later than the real one, so
    // no repeat that is due goes unasked while the queue is behind.
    const MediaTime last = lastWritten_.load();
    if (last == std::numeric_limits<MediaTime>::min()) return;
    const auto t = clock_->mediaTimeForHostTime(now);
    if (!t || *t - last < repeatAfter) return;
    // A task still waiting reads the newer time when it runs (it clears the flag before it
    // reads the time): one task at a time serves every round's ask.
    repeatDueBy_ = *t;
    if (!repeatPending_.exchange(true)) queue_.post([this] { repeatLatest(); });
}

void ScreenCapturer::repeatLatest() {
    repeatPending_ = false;
    appendRepeatsUntil(repeatDueBy_.load());
}

void ScreenCapturer::appendRepeatsUntil(MediaTime until) {
    // Each at its own time, not when the queue got round to it: 0.9 s after the frame before,
    // which a newer frame may have moved on since the repeat was asked.
    while (latestFrame_ && lastAppendedMedia_) {
        const MediaTime due = *lastAppendedMedia_ + repeatAfter;
        if (due > until || !appendFrame(latestFrame_, due)) return;
    }
}

void ScreenCapturer::begin() {
    queue_.sync([this] {
        began_ = true;
        if (latestFrame_) {
            writer_->append(CaptureSample::video(latestFrame_), 0);
            lastAppendedMedia_ = 0;
            lastWritten_ = 0;
        }
    });
    heartbeatOn_ = true;
}

bool ScreenCapturer::waitForFrameSince(HostTime since, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (streaming_.load()) {
        bool fresh = false;
        queue_.sync([&] { fresh = latestFrame_ && latestHost_ >= since; });
        if (fresh) return true;
        if (std::chrono::steady_clock::now() >= until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

void ScreenCapturer::appendLatestFrame(MediaTime t) {
    queue_.post([this, t] {
        if (latestFrame_) appendFrame(latestFrame_, t);
    });
}

void ScreenCapturer::stopStream() {
    heartbeatOn_ = false;
    streaming_ = false;
    if (stream_.joinable() && stream_.get_id() != std::this_thread::get_id()) {
        stream_.request_stop();
        stream_.join();
    }
    std::unique_ptr<AudioStream> sound;
    {
        std::lock_guard guard(statsLock_);
        sound = std::move(systemSound_);
    }
    if (sound) sound->stop();
}

void ScreenCapturer::finish(MediaTime end) {
    heartbeatOn_ = false;
    cutoff_ = std::min(cutoff_.load(), end);
    queue_.sync([this, end] {
        // Repeats that fell due in the last rounds before the end, which the stream did not
        // get to ask for.
        appendRepeatsUntil(end - 1);
        if (latestFrame_) appendFrame(latestFrame_, end);
    });
    stopStream();
    queue_.drain();
    audioQueue_.drain();
    writer_->finish();
    if (audioWriter_) audioWriter_->finish();
}

void ScreenCapturer::cancel() {
    stopStream();
    writer_->cancel();
    if (audioWriter_) audioWriter_->cancel();
}

void ScreenCapturer::setFilter(const ContentFilter& filter) { frames_->setFilter(filter); }

ScreenCapturer::Statistics ScreenCapturer::statistics() const {
    std::lock_guard guard(statsLock_);
    Statistics s = stats_;
    s.written = writer_->appendedCount();
    s.writerDropped = writer_->droppedCount();
    if (systemSound_) s.soundFramesDelivered = systemSound_->framesDelivered();
    return s;
}

}  // namespace qm
