#pragma once
// One media file of a take: a QuickTime movie with exactly one track, video or audio,
// written in fragments (one about every half second) so that a take cut off by a crash or power
// loss stays readable up to its last fragment.
//
// Samples come with their media time from the recording clock; anything that would not move
// the track forward is refused. Encoding runs on the writer's own thread behind a bounded
// queue: when the encoder falls behind, video frames are dropped and counted (except those that
// keep the track from going without a frame for more than 0.9 s, see VideoQueueGate), while
// sound waits in memory (up to 2000 blocks) and is never dropped while there is room.
//
// A writer that fails while recording (disk full, encoder error) stops only itself, keeps
// what it has written, reports through its failure handler, and finishes as a failure.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "capture/capture_sample.hpp"
#include "core/capture/capture_resolution.hpp"
#include "core/capture/recording_clock.hpp"
#include "core/capture/video_queue_gate.hpp"

namespace qm {

class MovieWriter;

struct TrackKind {
    bool isAudio = false;
    // Video.
    int width = 0;
    int height = 0;
    CaptureCodec codec = CaptureCodec::h264;
    int fps = 30;
    std::int64_t bitrate = 0;
    // Audio.
    int channels = 0;

    static TrackKind video(int width, int height, CaptureCodec codec, int fps, std::int64_t bitrate) {
        return {false, width, height, codec, fps, bitrate, 0};
    }
    static TrackKind audio(int channels) { return {true, 0, 0, CaptureCodec::h264, 0, 0, channels}; }
};

class TrackWriter {
public:
    static constexpr std::size_t maxPendingAudio = 2000;
    static constexpr std::size_t videoQueueDepth = 6;   // frames waiting for the encoder
    static constexpr std::size_t audioQueueDepth = 32;  // sound blocks waiting for the encoder
    static constexpr int sampleRate = 48000;

    struct Options {
        // The video encoder's speed preset; empty chooses by load: "ultrafast" above 1080p at
        // 30 frames a second (pixels per second), else "superfast".
        std::string speedPreset;
        double fragmentInterval = 0.5;          // seconds; the most a crash loses (see bench_capture)
    };

    // Builds the file and its encoder. Throws CaptureError (encoderSetup: a size outside
    // 2...16384, or settings the encoder rejects) or MediaError when the file cannot be made.
    TrackWriter(std::filesystem::path url, TrackKind kind);
    TrackWriter(std::filesystem::path url, TrackKind kind, Options options);
    ~TrackWriter();
    TrackWriter(const TrackWriter&) = delete;
    TrackWriter& operator=(const TrackWriter&) = delete;

    // Starts writing at media time zero. Does nothing on a started writer; throws
    // CaptureError encoderSetup when writing cannot start.
    void start();

    // Takes `sample` at media time `t`; false when refused (not started, finished, failed,
    // malformed, before zero, a video frame not later than the last one, or a video frame
    // meeting a busy encoder that the track can do without). Sound stamped no later than the
    // buffer before it (a busy machine reads several buffers at once and their stamps bunch
    // up) is written right after that buffer. A sound buffer refused, or lost to a full
    // queue or a failure, is counted in droppedCount(): every buffer given is either
    // appended or dropped.
    bool append(const CaptureSample& sample, MediaTime t);

    // Drains (waiting up to about 2 s for queued sound), completes the file and answers
    // whether it is complete. False for a writer that never started, a second finish, or a
    // writer that failed; a failed writer's file keeps what was written.
    bool finish();

    // Stops without completing the file.
    void cancel();

    // Called once, from the writer's thread, with the reason when writing fails mid-take.
    void setFailureHandler(std::function<void(const std::string& reason)> handler);

    const std::filesystem::path& url() const { return url_; }
    const TrackKind& kind() const { return kind_; }
    std::int64_t appendedCount() const { return appended_.load(); }
    std::int64_t droppedCount() const;
    std::optional<MediaTime> lastPTS() const;
    bool isFinished() const;
    bool hasFailed() const;

private:
    struct Job {
        CaptureSample sample;
        MediaTime time = 0;
        bool finishFile = false;
        bool followsOn = false;  // sound stamped no later than the buffer before it: written right after it
    };

    bool writingLocked() const { return started_ && !finished_ && !failed_; }
    void drainLocked();
    void run();
    void encode(const Job& job);
    void fail(const std::string& reason);

    std::filesystem::path url_;
    TrackKind kind_;
    Options options_;
    std::unique_ptr<MovieWriter> movie_;

    mutable std::mutex lock_;
    std::condition_variable wake_;   // the worker waits for jobs
    std::condition_variable idle_;   // callers wait for the worker
    std::deque<Job> jobs_;           // handed to the encoder
    std::deque<Job> pending_;        // sound not yet handed over
    std::size_t queuedVideo_ = 0;
    VideoQueueGate videoGate_{VideoQueueGate::Limits{videoQueueDepth}};
    std::size_t queuedAudio_ = 0;
    bool busy_ = false;              // the worker is encoding a job
    bool started_ = false;
    bool finished_ = false;
    bool failed_ = false;
    bool stopWorker_ = false;
    bool fileDone_ = false;          // the finish job ran, or the file failed
    bool fileComplete_ = false;
    std::optional<MediaTime> lastPTS_;
    std::int64_t dropped_ = 0;
    std::atomic<std::int64_t> appended_{0};
    std::function<void(const std::string&)> failureHandler_;
    std::thread worker_;

    // Worker-only state.
    std::int64_t lastVideoUnits_ = INT64_MIN;
};

// The handler the microphone and camera sessions call: stamps the sample through the clock
// and hands it to the writer at that media time; samples without one are dropped.
std::function<void(const CaptureSample&, HostTime)> writeSampleAtClockTime(std::shared_ptr<RecordingClock> clock,
                                                                           std::shared_ptr<TrackWriter> writer);

}  // namespace qm
