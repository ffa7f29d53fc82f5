#include "capture/app_audio_capturer.hpp"

#include <cmath>

#include "core/model/log.hpp"

namespace qm {

AppAudioCapturer::AppAudioCapturer(std::shared_ptr<SoundServer> server, std::set<std::string> applications,
                                   std::shared_ptr<TrackWriter> writer, std::shared_ptr<RecordingClock> clock)
    : server_(std::move(server)), applications_(std::move(applications)), writer_(std::move(writer)),
      clock_(std::move(clock)) {}

AppAudioCapturer::~AppAudioCapturer() {
    server_->onApplicationStreamsChanged({});
    queue_.sync([this] { stopStreams(); });
}

bool AppAudioCapturer::matches(const ApplicationStream& stream, const std::set<std::string>& applications) {
    return (!stream.binary.empty() && applications.contains(stream.binary)) ||
           (!stream.applicationID.empty() && applications.contains(stream.applicationID));
}

void AppAudioCapturer::startStream() {
    server_->onApplicationStreamsChanged([this] { queue_.post([this] { refresh(); }); });
    queue_.sync([this] { refresh(); });
}

void AppAudioCapturer::refresh() {
    if (stopped_) return;
    std::vector<ApplicationStream> current;
    try {
        current = server_->applicationStreams();
    } catch (const std::exception& e) {
        logMessage(LogLevel::error, "capture", std::string("App audio stream stopped: ") + e.what());
        return;
    }
    std::set<std::uint32_t> present;
    for (const auto& s : current) {
        present.insert(s.index);
        if (!matches(s, applications_) || streams_.contains(s.index)) continue;
        const std::uint32_t index = s.index;
        try {
            streams_[index] = server_->recordApplicationStream(
                index, 2, [this, index](std::span<const float> samples, int, HostTime host) {
                    auto block = std::make_shared<std::vector<float>>(samples.begin(), samples.end());
                    queue_.post([this, index, block, host] {
                        if (stopped_) return;
                        const auto t = clock_->mediaTimeForHostTime(host);
                        if (!t) return;  // before the start, paused or stopped
                        mixer_.add(index, *block, static_cast<std::int64_t>(std::llround(static_cast<double>(*t) * 48000 / 1e9)));
                        writeMixed(mixer_.takeReady());
                    });
                });
            recorded_.insert(index);
        } catch (const std::exception& e) {
            logMessage(LogLevel::warning, "capture", std::string("Couldn't record an application's sound: ") + e.what());
        }
    }
    // Streams that ended are let go.
    for (auto it = streams_.begin(); it != streams_.end();) {
        if (!present.contains(it->first) || it->second->hasEnded()) {
            it->second->stop();
            it = streams_.erase(it);
        } else {
            ++it;
        }
    }
}

void AppAudioCapturer::writeMixed(std::optional<SoundMixer::Block> block) {
    if (!block || block->samples.empty()) return;
    const MediaTime t = block->startFrame * nanosPerSecond / 48000;
    writer_->append(CaptureSample::audio(std::make_shared<std::vector<float>>(std::move(block->samples)), 2), t);
}

void AppAudioCapturer::stopStreams() {
    stopped_ = true;
    for (auto& [index, stream] : streams_) stream->stop();
    streams_.clear();
}

void AppAudioCapturer::finish() {
    server_->onApplicationStreamsChanged({});
    // Stopping a stream waits for its delivery; then every block it posted is on the queue.
    queue_.sync([this] {
        for (auto& [index, stream] : streams_) stream->stop();
    });
    queue_.sync([this] {
        streams_.clear();
        stopped_ = true;
        writeMixed(mixer_.takeAll());
    });
    writer_->finish();
}

void AppAudioCapturer::cancel() {
    server_->onApplicationStreamsChanged({});
    queue_.sync([this] { stopStreams(); });
    writer_->cancel();
}

std::set<std::uint32_t> AppAudioCapturer::recordedStreams() const {
    std::set<std::uint32_t> result;
    queue_.sync([&] { result = recorded_; });
    return result;
}

}  // namespace qm
