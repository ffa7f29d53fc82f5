#pragma once
// "--check-device": for every connected phone or tablet that records as a screen, reports
// which microphones and cameras belong to it and, unless "--own-only" is given, records a few
// seconds of its screen and sound (and a microphone: the one after "--mic", "none" for none,
// else the selected one) into a temporary folder, then reports the frames, the buffers and
// how loud the written sound is. This computer lists no such devices, so the check prints
// "DEVICE_NONE"; the whole flow runs against any source given to it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/check_mic.hpp"
#include "core/capture/capture_devices.hpp"
#include "core/capture/recording_clock.hpp"

namespace qm {

class TrackWriter;

// The capture of one connected device.
class DeviceRecording {
public:
    virtual ~DeviceRecording() = default;
    // Starts capturing and answers the size of the first picture. Throws CaptureError.
    virtual std::pair<int, int> start() = 0;
    // The writers that receive the screen and the device's sound at their clock times.
    virtual void setWriters(std::shared_ptr<TrackWriter> screen, std::shared_ptr<TrackWriter> system) = 0;
    // Stops capturing; when it returns, nothing more reaches the writers.
    virtual void finish() = 0;
    virtual bool audioOutputAdded() const = 0;
    virtual std::int64_t audioArrived() const = 0;
    virtual std::int64_t audioTimed() const = 0;
};

struct DeviceCheckEnvironment {
    std::vector<std::string> arguments;
    std::optional<std::string> micID;  // the selected microphone
    std::function<bool()> cameraAccessGranted;
    std::function<std::vector<CaptureDeviceInfo>()> externalDevices;
    std::function<std::vector<CaptureDeviceInfo>()> microphones;
    std::function<std::vector<CaptureDeviceInfo>()> cameras;
    // Throws CaptureError targetNotFound "That device" when there is none with the identifier.
    std::function<std::unique_ptr<DeviceRecording>(const std::string& deviceID, std::shared_ptr<RecordingClock> clock)>
        makeRecording;
    std::shared_ptr<SoundServer> sound;
    std::filesystem::path temporaryFolder;
    double windowSeconds = 4;
    std::function<void(double seconds)> sleep;
};

// The root-mean-square level of the first audio track of a file, every channel's values
// counting alike; -1 when the file cannot be read, has no audio or holds no samples.
double audioLevelOfFile(const std::filesystem::path& file);

// This computer's devices (none), microphones and cameras, and the stored settings.
DeviceCheckEnvironment systemDeviceCheckEnvironment(const std::vector<std::string>& arguments);

// Runs the check and prints its lines; answers 0.
int runDeviceCheck(const DeviceCheckEnvironment& environment, const CheckPrinter& print);

}  // namespace qm
