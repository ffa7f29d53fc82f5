#pragma once
// Recording sound from the desktop's sound server: the whole system's output, the streams
// of chosen applications, and microphones. Every block comes as interleaved 32-bit floats at
// 48 kHz, stamped with the host time (CLOCK_MONOTONIC) of its first sample.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/capture/capture_devices.hpp"
#include "core/capture/recording_clock.hpp"

namespace qm {

// No sound server could be reached.
struct SoundServerUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using AudioBlockHandler = std::function<void(std::span<const float> interleaved, int channels, HostTime hostTime)>;

class AudioStream {
public:
    virtual ~AudioStream() = default;
    // Stops delivering; when it returns, no handler call is running or will run.
    virtual void stop() = 0;
    // True when the server ended the stream by itself (its application quit, its device went).
    virtual bool hasEnded() const = 0;
    // Sample frames delivered so far (a server may take a moment before the first).
    virtual std::int64_t framesDelivered() const = 0;
};

// One application's playback stream.
struct ApplicationStream {
    std::uint32_t index = 0;   // the server's stream number
    std::string binary;        // the program's file name ("firefox")
    std::string applicationID; // the desktop file name or reverse-DNS name, where the program set one
    std::string name;          // the application's display name
    std::int64_t pid = 0;

    friend bool operator==(const ApplicationStream&, const ApplicationStream&) = default;
};

class SoundServer {
public:
    virtual ~SoundServer() = default;
    // Microphones and other sound inputs (monitors of outputs left out), the default input first,
    // then in the server's order.
    virtual std::vector<CaptureDeviceInfo> microphones() = 0;
    // The whole system's output. Starts delivering at once.
    virtual std::unique_ptr<AudioStream> recordSystem(int channels, AudioBlockHandler handler) = 0;
    // A microphone by identifier. Throws CaptureError targetNotFound "That microphone".
    virtual std::unique_ptr<AudioStream> recordInput(const std::string& id, int channels, AudioBlockHandler handler) = 0;
    // Playback streams of applications, this process's own left out.
    virtual std::vector<ApplicationStream> applicationStreams() = 0;
    // One playback stream. Throws std::runtime_error when it is gone.
    virtual std::unique_ptr<AudioStream> recordApplicationStream(std::uint32_t index, int channels,
                                                                 AudioBlockHandler handler) = 0;
    // Called (on the server's thread) whenever playback streams appear or go.
    virtual void onApplicationStreamsChanged(std::function<void()> changed) = 0;
};

// Connects to the PulseAudio server (PULSE_SERVER, else the session's). Throws
// SoundServerUnavailable.
std::unique_ptr<SoundServer> connectSoundServer();

}  // namespace qm
