#include "app/shell/check_device.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>
#include <thread>

#include "app/shell/app_services.hpp"
#include "app/shell/console_line.hpp"
#include "app/shell/launch_switches.hpp"
#include "capture/capture_sessions.hpp"
#include "capture/device_capturer.hpp"
#include "capture/track_writer.hpp"
#include "core/model/uuid.hpp"
#include "core/settings/app_settings.hpp"
#include "platform/audio/sound_server.hpp"
#include "platform/camera/camera_source.hpp"
#include "platform/media/audio_reader.hpp"

namespace qm {

double audioLevelOfFile(const std::filesystem::path& file) {
    try {
        int rate = 48000;
        int channels = 1;
        {
            AudioReader probe(file, rate, channels);
            if (!probe.hasAudio()) return -1;
            rate = probe.sourceSampleRate() > 0 ? probe.sourceSampleRate() : rate;
            channels = probe.sourceChannels() > 0 ? probe.sourceChannels() : channels;
        }
        // Read at the file's own rate and channels, so that no value is mixed or resampled.
        AudioReader reader(file, rate, channels);
        double sum = 0;
        std::int64_t count = 0;
        std::vector<float> block;
        while (true) {
            block.clear();
            if (reader.read(block) == 0) break;
            for (float v : block) sum += static_cast<double>(v) * static_cast<double>(v);
            count += static_cast<std::int64_t>(block.size());
        }
        return count > 0 ? std::sqrt(sum / static_cast<double>(count)) : -1.0;
    } catch (const std::exception&) {
        return -1;
    }
}

namespace {

// The capture of a connected device on this computer: there is none to open.
class SystemDeviceRecording : public DeviceRecording {
public:
    explicit SystemDeviceRecording(const std::string& deviceID) : capturer_(deviceID) {}
    std::pair<int, int> start() override { return {0, 0}; }
    void setWriters(std::shared_ptr<TrackWriter>, std::shared_ptr<TrackWriter>) override {}
    void finish() override {}
    bool audioOutputAdded() const override { return false; }
    std::int64_t audioArrived() const override { return 0; }
    std::int64_t audioTimed() const override { return 0; }

private:
    DeviceCapturer capturer_;
};

}  // namespace

DeviceCheckEnvironment systemDeviceCheckEnvironment(const std::vector<std::string>& arguments) {
    DeviceCheckEnvironment environment;
    environment.arguments = arguments;
    environment.micID = AppServices::run().settings().micID();
    // Devices and cameras need no access grant here: what the system lists can be opened.
    environment.cameraAccessGranted = [] { return true; };
    environment.externalDevices = [] { return externalCaptureDevices(); };
    std::shared_ptr<SoundServer> sound;
    try {
        sound = connectSoundServer();
    } catch (const std::exception&) {
    }
    environment.sound = sound;
    environment.microphones = [sound] { return sound ? sound->microphones() : std::vector<CaptureDeviceInfo>{}; };
    environment.cameras = [] { return openV4L2Cameras()->cameras(); };
    environment.makeRecording = [](const std::string& id, std::shared_ptr<RecordingClock>) {
        return std::unique_ptr<DeviceRecording>(std::make_unique<SystemDeviceRecording>(id));
    };
    std::error_code error;
    environment.temporaryFolder = std::filesystem::temp_directory_path(error);
    if (error) environment.temporaryFolder = "/tmp";
    return environment;
}

int runDeviceCheck(const DeviceCheckEnvironment& environment, const CheckPrinter& print) {
    if (environment.cameraAccessGranted && !environment.cameraAccessGranted()) {
        print("DEVICE_NO_PERMISSION");
        return 0;
    }
    const std::vector<CaptureDeviceInfo> devices =
        environment.externalDevices ? environment.externalDevices() : std::vector<CaptureDeviceInfo>{};
    if (devices.empty()) {
        print("DEVICE_NONE");
        return 0;
    }
    const LaunchSwitches switches(environment.arguments);
    for (const CaptureDeviceInfo& device : devices) {
        const std::string deviceName = consoleText(device.name);
        const auto errorLine = [&](const std::string& text) {
            print("DEVICE_ERROR " + deviceName + ": " + consoleText(text));
        };

        // The inputs that belong to the device: their names begin with its name and a space.
        const std::pair<const char*, const std::function<std::vector<CaptureDeviceInfo>()>*> kinds[] = {
            {"mic", &environment.microphones}, {"camera", &environment.cameras}};
        for (const auto& [kind, list] : kinds) {
            const std::vector<CaptureDeviceInfo> inputs = *list ? (*list)() : std::vector<CaptureDeviceInfo>{};
            for (const CaptureDeviceInfo& input : inputs)
                if (isOwnInput(inputs, input.id, device.name))
                    print(std::string("DEVICE_OWN ") + kind + ": " + consoleText(input.name));
        }
        if (switches.has("--own-only")) continue;

        auto clock = std::make_shared<RecordingClock>();
        std::unique_ptr<DeviceRecording> recording;
        std::pair<int, int> size;
        try {
            if (!environment.makeRecording) throw std::runtime_error("That device is no longer available.");
            recording = environment.makeRecording(device.id, clock);
            size = recording->start();
        } catch (const std::exception& error) {
            errorLine(error.what());
            continue;
        }

        const std::filesystem::path folder =
            environment.temporaryFolder / ("device-check-" + Uuid::random().toString());
        bool folderMade = false;
        std::shared_ptr<TrackWriter> screenWriter, systemWriter, micWriter;
        MicSession mic(environment.sound);
        std::optional<std::string> micID;
        try {
            std::filesystem::create_directories(folder);
            folderMade = true;
            screenWriter = std::make_shared<TrackWriter>(
                folder / "screen.mov",
                TrackKind::video(size.first / 2 * 2, size.second / 2 * 2, CaptureCodec::h264, 60, 8'000'000));
            systemWriter = std::make_shared<TrackWriter>(folder / "system.mov", TrackKind::audio(2));
            screenWriter->start();
            systemWriter->start();
            recording->setWriters(screenWriter, systemWriter);

            if (switches.has("--mic")) {
                if (const auto value = switches.valueAfter("--mic"))
                    micID = *value == "none" ? std::nullopt : value;
                else
                    micID = environment.micID;
            } else {
                micID = environment.micID;
            }
            if (micID && micID->empty()) micID.reset();
            if (micID) {
                mic.start(*micID);
                micWriter = std::make_shared<TrackWriter>(folder / "mic.mov", TrackKind::audio(1));
                micWriter->start();
                mic.setHandler(writeSampleAtClockTime(clock, micWriter));
            }
        } catch (const std::exception& error) {
            recording->setWriters(nullptr, nullptr);
            recording->finish();
            mic.setHandler(nullptr);
            mic.stop();
            if (screenWriter) screenWriter->cancel();
            if (systemWriter) systemWriter->cancel();
            if (micWriter) micWriter->cancel();
            std::error_code ignored;
            if (folderMade) std::filesystem::remove_all(folder, ignored);
            errorLine(error.what());
            continue;
        }

        clock->startAt(hostClockNow());
        if (environment.sleep)
            environment.sleep(environment.windowSeconds);
        else
            std::this_thread::sleep_for(std::chrono::duration<double>(environment.windowSeconds));

        clock->stop();
        mic.setHandler(nullptr);
        mic.drain();
        mic.stop();
        if (micWriter) micWriter->finish();
        recording->finish();
        // Every file is complete before it is measured: nothing is read while still written.
        screenWriter->finish();
        systemWriter->finish();

        print("DEVICE_OK " + deviceName + " " + std::to_string(size.first) + "x" + std::to_string(size.second) +
              " frames=" + std::to_string(screenWriter->appendedCount()));
        print(std::string("DEVICE_AUDIO output=") + (recording->audioOutputAdded() ? "yes" : "no") +
              " arrived=" + std::to_string(recording->audioArrived()) +
              " timed=" + std::to_string(recording->audioTimed()) +
              " written=" + std::to_string(systemWriter->appendedCount()) +
              " level=" + consoleNumber(audioLevelOfFile(folder / "system.mov"), 5));
        if (micWriter)
            print("DEVICE_MIC " + consoleText(mic.deviceName()) + " buffers=" + std::to_string(micWriter->appendedCount()) +
                  " level=" + consoleNumber(audioLevelOfFile(folder / "mic.mov"), 5));
        recording.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    return 0;
}

}  // namespace qm
