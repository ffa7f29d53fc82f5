#include "capture/track_writer.hpp"

#include <chrono>
#include <cmath>

#include "capture/picture_fit.hpp"
#include "core/capture/capture_error.hpp"
#include "core/model/log.hpp"
#include "platform/media/media_error.hpp"
#include "platform/media/movie_writer.hpp"

namespace qm {

namespace {

constexpr std::int64_t videoTimeScale = 90000;

void logCapture(LogLevel level, const std::string& message) { logMessage(level, "capture", message); }

}  // namespace

TrackWriter::TrackWriter(std::filesystem::path url, TrackKind kind) : TrackWriter(std::move(url), kind, Options{}) {}

TrackWriter::TrackWriter(std::filesystem::path url, TrackKind kind, Options options)
    : url_(std::move(url)), kind_(kind), options_(std::move(options)) {
    MovieWriterSettings settings;
    settings.container = MovieContainer::quickTime;
    settings.fragmentInterval = options_.fragmentInterval;
    settings.replaceAtomically = false;
    settings.keepPartialFile = true;
    if (kind_.isAudio) {
        AudioEncoding audio;
        audio.sampleRate = sampleRate;
        audio.channels = kind_.channels;
        audio.bitRate = kind_.channels == 1 ? 128000 : 256000;
        settings.audio = audio;
    } else {
        if (kind_.width < 2 || kind_.height < 2 || kind_.width > 16384 || kind_.height > 16384)
            throw CaptureError::encoderSetup(videoSizeText(kind_.width, kind_.height));
        VideoEncoding video;
        video.codec = kind_.codec == CaptureCodec::hevc ? VideoCodec::hevc : VideoCodec::h264;
        video.width = kind_.width;
        video.height = kind_.height;
        video.frameRate = std::max(1, kind_.fps);
        video.timeScale = static_cast<int>(videoTimeScale);
        video.averageBitRate = kind_.bitrate;
        video.maxKeyFrameInterval = 2 * std::max(1, kind_.fps);
        video.allowFrameReordering = false;
        video.realTime = true;
        video.speedPreset = options_.speedPreset;
        if (video.speedPreset.empty()) {
            const double pixelsPerSecond = static_cast<double>(kind_.width) * kind_.height * std::max(1, kind_.fps);
            video.speedPreset = pixelsPerSecond > 1920.0 * 1080.0 * 30.0 ? "ultrafast" : "superfast";
        }
        settings.video = video;
    }
    try {
        movie_ = std::make_unique<MovieWriter>(url_, settings);
    } catch (const MediaError& e) {
        if (e.code == MediaErrorCode::invalidSettings || e.code == MediaErrorCode::encodeFailed)
            throw CaptureError::encoderSetup("The encoder rejected these settings.");
        throw;
    }
}

TrackWriter::~TrackWriter() {
    cancel();
    {
        std::lock_guard guard(lock_);
        stopWorker_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void TrackWriter::start() {
    std::lock_guard guard(lock_);
    if (started_) return;
    if (finished_ || !movie_) throw CaptureError::encoderSetup("The writer could not start.");
    try {
        worker_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        throw CaptureError::encoderSetup("The writer could not start.");
    }
    started_ = true;
}

bool TrackWriter::append(const CaptureSample& sample, MediaTime t) {
    std::lock_guard guard(lock_);
    if (kind_.isAudio) {
        if (!started_ || t < 0 || !writingLocked() || !sample.isValid() || sample.isVideo() ||
            sample.channels != kind_.channels || sample.sampleRate != sampleRate) {
            if (started_) ++dropped_;
            return false;
        }
        const bool followsOn = lastPTS_ && t <= *lastPTS_;
        if (followsOn) t = *lastPTS_ + 1;
        lastPTS_ = t;
        pending_.push_back(Job{sample, t, false, followsOn});
        if (pending_.size() > maxPendingAudio) {
            pending_.pop_front();
            ++dropped_;
        }
        drainLocked();
        return true;
    }
    if (!writingLocked()) return false;
    if (lastPTS_ && t <= *lastPTS_) return false;
    if (t < 0 || !sample.isValid() || !sample.isVideo()) return false;
    if (!videoGate_.admit(queuedVideo_, t)) {
        ++dropped_;
        return false;
    }
    lastPTS_ = t;
    ++queuedVideo_;
    jobs_.push_back(Job{sample, t, false});
    wake_.notify_one();
    return true;
}

void TrackWriter::drainLocked() {
    bool handed = false;
    while (!pending_.empty() && writingLocked() && queuedAudio_ < audioQueueDepth) {
        jobs_.push_back(std::move(pending_.front()));
        pending_.pop_front();
        ++queuedAudio_;
        handed = true;
    }
    if (handed) wake_.notify_one();
}

bool TrackWriter::finish() {
    std::unique_lock guard(lock_);
    if (!started_ || finished_) return false;
    // Sound still queued gets about 2 s to reach the encoder.
    for (int pass = 0; pass < 400 && !pending_.empty() && !failed_; ++pass) {
        drainLocked();
        if (pending_.empty()) break;
        guard.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        guard.lock();
    }
    finished_ = true;
    dropped_ += static_cast<std::int64_t>(pending_.size());
    pending_.clear();
    if (failed_) return false;
    jobs_.push_back(Job{CaptureSample{}, 0, true});
    wake_.notify_one();
    idle_.wait(guard, [&] { return fileDone_; });
    const std::int64_t appended = appended_.load();
    if (appended > 0 || dropped_ > 0)
        logCapture(LogLevel::info, url_.filename().string() + ": " + std::to_string(appended) + " appended, " +
                                       std::to_string(dropped_) + " dropped");
    return fileComplete_ && !failed_;
}

void TrackWriter::cancel() {
    std::unique_lock guard(lock_);
    if (finished_) return;
    finished_ = true;
    pending_.clear();
    if (!started_) return;
    jobs_.clear();
    queuedVideo_ = queuedAudio_ = 0;
    idle_.wait(guard, [&] { return !busy_; });
    if (movie_) movie_->cancel();
}

void TrackWriter::setFailureHandler(std::function<void(const std::string&)> handler) {
    std::lock_guard guard(lock_);
    failureHandler_ = std::move(handler);
}

std::int64_t TrackWriter::droppedCount() const {
    std::lock_guard guard(lock_);
    return dropped_;
}
std::optional<MediaTime> TrackWriter::lastPTS() const {
    std::lock_guard guard(lock_);
    return lastPTS_;
}
bool TrackWriter::isFinished() const {
    std::lock_guard guard(lock_);
    return finished_;
}
bool TrackWriter::hasFailed() const {
    std::lock_guard guard(lock_);
    return failed_;
}

void TrackWriter::run() {
    std::unique_lock guard(lock_);
    for (;;) {
        wake_.wait(guard, [&] { return stopWorker_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        guard.unlock();
        std::string error;
        bool complete = false;
        try {
            if (job.finishFile) {
                movie_->finish();
                complete = true;
            } else {
                encode(job);
            }
        } catch (const std::exception& e) {
            error = e.what();
        }
        guard.lock();
        if (!job.finishFile) {
            if (job.sample.isVideo())
                --queuedVideo_;
            else
                --queuedAudio_;
        }
        if (!error.empty()) {
            failed_ = true;
            // The sound still waiting is lost with the failed buffer itself.
            if (kind_.isAudio && !job.finishFile)
                dropped_ += static_cast<std::int64_t>(pending_.size() + queuedAudio_) + 1;
            jobs_.clear();
            pending_.clear();
            queuedVideo_ = queuedAudio_ = 0;
            auto handler = failureHandler_;
            const bool wasFinishing = job.finishFile;
            guard.unlock();
            logCapture(LogLevel::error, "Append failed for " + url_.filename().string() + ": " + error);
            if (!wasFinishing) movie_->abandon();
            if (handler) handler(error);
            guard.lock();
            // The file is done with, failed: a finish waiting behind the failed buffer (its
            // job went with the others) returns.
            fileDone_ = true;
        } else if (job.finishFile) {
            fileDone_ = true;
            fileComplete_ = complete;
        } else {
            drainLocked();
        }
        busy_ = false;
        idle_.notify_all();
    }
}

void TrackWriter::encode(const Job& job) {
    if (job.sample.isVideo()) {
        std::int64_t units = static_cast<std::int64_t>(
            std::llround(static_cast<double>(job.time) * static_cast<double>(videoTimeScale) / 1e9));
        if (units <= lastVideoUnits_) units = lastVideoUnits_ + 1;
        const PixelBuffer& picture = *job.sample.picture;
        std::optional<PixelBuffer> fitted;
        if (picture.width != kind_.width || picture.height != kind_.height)
            fitted = fitPicture(picture, kind_.width, kind_.height);
        const PixelBuffer& frame = fitted ? *fitted : picture;
        // A fragmented movie cannot say that its track starts later than zero: its first
        // sample is always shown from zero. So a track whose first frame comes later holds
        // that frame from zero, and every later frame keeps its own time.
        if (lastVideoUnits_ == INT64_MIN && units > 0) movie_->appendVideoFrame(frame.bytes.data(), frame.bytesPerRow, 0);
        movie_->appendVideoFrame(frame.bytes.data(), frame.bytesPerRow, units);
        lastVideoUnits_ = units;
        appended_.fetch_add(1);
        return;
    }
    // Sound follows on from what was written unless its time stamp says it belongs more
    // than 20 ms elsewhere (a gap in delivery, or a source's clock drifting): small jitter
    // in the stamps must not cut or pad the sound.
    const auto& samples = *job.sample.sound;
    const std::int64_t written = movie_->audioFramesWritten();
    const std::int64_t start = static_cast<std::int64_t>(std::llround(static_cast<double>(job.time) * sampleRate / 1e9));
    if (job.followsOn || std::llabs(start - written) <= sampleRate / 50)
        movie_->appendAudio(samples);
    else
        movie_->appendAudio(samples, start);
    appended_.fetch_add(1);
}

std::function<void(const CaptureSample&, HostTime)> writeSampleAtClockTime(std::shared_ptr<RecordingClock> clock,
                                                                           std::shared_ptr<TrackWriter> writer) {
    return [clock = std::move(clock), writer = std::move(writer)](const CaptureSample& sample, HostTime host) {
        const auto t = clock->mediaTimeForHostTime(host);
        if (!t) return;
        writer->append(sample, *t);
    };
}

}  // namespace qm
