#pragma once
// Records only chosen applications' sound into the system track: every playback stream of
// a matching program (by its program name or its application id, this process's own never)
// is recorded from its sink's monitor, including streams that start during the take; the
// streams are mixed by their media time from the recording clock.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "capture/serial_queue.hpp"
#include "capture/track_writer.hpp"
#include "core/capture/recording_clock.hpp"
#include "core/capture/sound_mixer.hpp"
#include "platform/audio/sound_server.hpp"

namespace qm {

class AppAudioCapturer {
public:
    AppAudioCapturer(std::shared_ptr<SoundServer> server, std::set<std::string> applications,
                     std::shared_ptr<TrackWriter> writer, std::shared_ptr<RecordingClock> clock);
    ~AppAudioCapturer();
    AppAudioCapturer(const AppAudioCapturer&) = delete;
    AppAudioCapturer& operator=(const AppAudioCapturer&) = delete;

    // Starts recording the matching streams and watching for new ones.
    void startStream();
    // Stops the streams, writes what is mixed and finishes the writer.
    void finish();
    // Stops the streams and cancels the writer.
    void cancel();

    // The streams recorded so far (server stream numbers).
    std::set<std::uint32_t> recordedStreams() const;

    // Whether a stream belongs to one of the chosen applications.
    static bool matches(const ApplicationStream& stream, const std::set<std::string>& applications);

private:
    void refresh();
    void stopStreams();
    void writeMixed(std::optional<SoundMixer::Block> block);

    std::shared_ptr<SoundServer> server_;
    std::set<std::string> applications_;
    std::shared_ptr<TrackWriter> writer_;
    std::shared_ptr<RecordingClock> clock_;
    mutable SerialQueue queue_{"capture.appaudio"};

    // Touched only on queue_.
    std::map<std::uint32_t, std::unique_ptr<AudioStream>> streams_;
    std::set<std::uint32_t> recorded_;
    SoundMixer mixer_{2};
    bool stopped_ = false;
};

}  // namespace qm
