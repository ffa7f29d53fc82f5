#include "app/shell/check_mic.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

#include "app/shell/app_services.hpp"
#include "app/shell/console_line.hpp"
#include "app/shell/launch_switches.hpp"
#include "capture/capture_sessions.hpp"
#include "capture/track_writer.hpp"
#include "core/model/uuid.hpp"
#include "core/settings/app_settings.hpp"
#include "platform/audio/sound_server.hpp"
#include "platform/camera/camera_source.hpp"
#include "platform/media/media_probe.hpp"

namespace qm {

CheckPrinter standardOutputPrinter() {
    return [](const std::string& line) {
        const std::string text = line + "\n";
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    };
}

MicGaps micGaps(const std::vector<MicTiming>& timings) {
    MicGaps gaps;
    for (std::size_t i = 1; i < timings.size(); ++i) {
        const double expected =
            timings[i - 1].start + static_cast<double>(timings[i - 1].samples) / micCheckSampleRate;
        const double gap = timings[i].start - expected;
        if (gap > micGapThreshold) {
            ++gaps.holes;
            gaps.missing += gap;
        }
    }
    if (!timings.empty())
        gaps.span = timings.back().start + static_cast<double>(timings.back().samples) / micCheckSampleRate -
                    timings.front().start;
    return gaps;
}

std::vector<MicArrival> listedMicBuffers(const std::vector<MicArrival>& arrivals) {
    std::vector<MicArrival> listed(arrivals.begin(), arrivals.begin() + std::min<std::size_t>(3, arrivals.size()));
    listed.insert(listed.end(), arrivals.end() - std::min<std::size_t>(2, arrivals.size()), arrivals.end());
    return listed;
}

std::optional<std::int32_t> parseCameraWidth(const std::string& text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
        if (value > std::int64_t{2147483648}) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

MicCheckEnvironment systemMicCheckEnvironment(const std::vector<std::string>& arguments) {
    MicCheckEnvironment environment;
    AppSettings& settings = AppServices::run().settings();
    environment.micID = settings.micID();
    environment.cameraID = settings.cameraID();
    environment.arguments = arguments;
    try {
        environment.sound = connectSoundServer();
    } catch (const std::exception& error) {
        // Without a sound server the microphone cannot start; the check says why.
        environment.soundError = error.what();
    }
    environment.cameras = openV4L2Cameras();
    std::error_code error;
    environment.temporaryFolder = std::filesystem::temp_directory_path(error);
    if (error) environment.temporaryFolder = "/tmp";
    return environment;
}

namespace {

std::string seconds3(double value) { return consoleNumber(value, 3); }

// What the capture queues collect while the check runs.
struct MicCheckRecord {
    std::mutex lock;
    std::vector<MicArrival> arrivals;
    std::vector<MicTiming> timings;
};

}  // namespace

int runMicrophoneCheck(const MicCheckEnvironment& environment, const CheckPrinter& print) {
    const std::optional<std::string> micID =
        environment.micID && !environment.micID->empty() ? environment.micID : std::nullopt;
    if (!micID) {
        print("MIC_NONE");
        return 0;
    }
    const LaunchSwitches switches(environment.arguments);
    MicSession mic(environment.sound);
    std::unique_ptr<CameraSession> camera;
    auto frames = std::make_shared<std::atomic<std::int64_t>>(0);

    if (switches.has("--with-camera") && environment.cameraID && !environment.cameraID->empty()) {
        camera = std::make_unique<CameraSession>(environment.cameras);
        if (const auto value = switches.valueAfter("--with-camera"))
            if (const auto width = parseCameraWidth(*value)) camera->setPreferredWidth(*width);
        camera->setHandler([frames](const CaptureSample&, HostTime) { frames->fetch_add(1); });
        try {
            camera->start(*environment.cameraID);
        } catch (const std::exception& error) {
            print("CAMERA_ERROR " + consoleText(error.what()));
        }
    }

    auto record = std::make_shared<MicCheckRecord>();
    const HostTime startTime = hostClockNow();

    const std::filesystem::path file =
        environment.temporaryFolder / ("mic-check-" + Uuid::random().toString() + ".mov");
    std::shared_ptr<TrackWriter> writer;
    try {
        writer = std::make_shared<TrackWriter>(file, TrackKind::audio(1));
        writer->start();
    } catch (const std::exception&) {
        writer.reset();
    }

    mic.setHandler([record, writer, startTime](const CaptureSample& sample, HostTime presentation) {
        const HostTime now = hostClockNow();
        const std::int64_t samples = sample.frameCount();
        {
            std::lock_guard guard(record->lock);
            record->arrivals.push_back(
                {secondsFromNanos(now - startTime), secondsFromNanos(now - presentation), samples});
            record->timings.push_back({secondsFromNanos(presentation), samples});
        }
        if (writer) writer->append(sample, presentation - startTime);
    });

    if (!switches.has("--no-mic")) {
        try {
            if (!environment.sound && !environment.soundError.empty()) throw std::runtime_error(environment.soundError);
            mic.start(*micID);
        } catch (const std::exception& error) {
            print("MIC_ERROR " + consoleText(error.what()));
        }
    }

    // The capture window.
    if (environment.sleep)
        environment.sleep(environment.windowSeconds);
    else
        std::this_thread::sleep_for(std::chrono::duration<double>(environment.windowSeconds));

    // The devices stop first; what they delivered until then is still handled and counted,
    // however far the capture queues lag behind on a busy machine.
    mic.stop();
    mic.drain();
    mic.setHandler(nullptr);
    if (camera) {
        camera->stop();
        camera->drain();
        camera->setHandler(nullptr);
    }
    if (writer) writer->finish();
    if (camera) print("MIC_CAMERA frames=" + std::to_string(frames->load()));

    std::vector<MicTiming> timings;
    std::vector<MicArrival> arrivals;
    {
        std::lock_guard guard(record->lock);
        timings = record->timings;
        arrivals = record->arrivals;
    }
    const MicGaps gaps = micGaps(timings);
    print("MIC_GAPS holes=" + std::to_string(gaps.holes) + " missing=" + seconds3(gaps.missing) +
          "s span=" + seconds3(gaps.span) + "s");

    std::int64_t samples = 0;
    for (const MicArrival& a : arrivals) samples += a.samples;
    const double first = arrivals.empty() ? -1.0 : arrivals.front().arrived;
    const double last = arrivals.empty() ? -1.0 : arrivals.back().arrived;
    print("MIC_SUMMARY buffers=" + std::to_string(arrivals.size()) +
          " audio=" + seconds3(static_cast<double>(samples) / micCheckSampleRate) + "s first-arrival=" + seconds3(first) +
          "s last-arrival=" + seconds3(last) + "s");

    if (writer) {
        double duration = -1;
        try {
            const MediaInfo info = probeMedia(file);
            duration = info.audio.empty() ? info.duration : info.audio.front().duration;
        } catch (const std::exception&) {
            duration = -1;
        }
        print("MIC_WRITER appended=" + std::to_string(writer->appendedCount()) +
              " dropped=" + std::to_string(writer->droppedCount()) + " file=" + seconds3(duration) + "s");
    }
    std::error_code ignored;
    std::filesystem::remove(file, ignored);

    for (const MicArrival& a : listedMicBuffers(arrivals))
        print("MIC_BUFFER arrived=" + seconds3(a.arrived) + " lag=" + seconds3(a.lag) +
              " samples=" + std::to_string(a.samples));
    std::fflush(stdout);
    return 0;
}

}  // namespace qm
