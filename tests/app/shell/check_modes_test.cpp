// The capture check modes against stand-in microphones, cameras and connected devices.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QImage>
#include <QPainter>

#include "app/controls/floating_panel.hpp"
#include "app/shell/check_camera.hpp"
#include "app/shell/check_device.hpp"
#include "app/shell/check_mic.hpp"
#include "app/shell/check_own_capture.hpp"
#include "app/shell/own_windows.hpp"
#include "capture/control_windows.hpp"
#include "capture/track_writer.hpp"
#include "support/wait.hpp"
#include "core/capture/capture_error.hpp"
#include "platform/audio/sound_server.hpp"
#include "platform/camera/camera_source.hpp"

namespace qm {
namespace {

namespace fs = std::filesystem;

struct Lines {
    std::vector<std::string> lines;
    CheckPrinter printer() {
        return [this](const std::string& line) { lines.push_back(line); };
    }
    std::vector<std::string> withPrefix(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const auto& l : lines)
            if (l.rfind(prefix, 0) == 0) found.push_back(l);
        return found;
    }
};

fs::path scratchFolder(const std::string& name) {
    const fs::path folder = fs::temp_directory_path() / ("qm-check-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// ---------------------------------------------------------------------------------------
// Microphone check arithmetic.

TEST(MicCheckGaps, HolesAreGapsOverFiveMillisecondsAndSpanCoversAllBuffers) {
    struct Case {
        const char* name;
        std::vector<MicTiming> timings;
        int holes;
        double missing;
        double span;
    };
    const std::vector<Case> cases = {
        {"none", {}, 0, 0, 0},
        {"one buffer", {{2.0, 480}}, 0, 0, 0.01},
        {"back to back", {{1.0, 48000}, {2.0, 48000}}, 0, 0, 2.0},
        {"exactly 5 ms", {{0.0, 48000}, {1.005, 480}}, 0, 0, 1.015},
        {"5.1 ms", {{0.0, 48000}, {1.0051, 480}}, 1, 0.0051, 1.0151},
        {"overlap ignored", {{0.0, 48000}, {0.5, 48000}}, 0, 0, 1.5},
        {"two holes", {{0.0, 480}, {0.02, 480}, {0.04, 480}}, 2, 0.02, 0.05},
    };
    for (const Case& c : cases) {
        const MicGaps gaps = micGaps(c.timings);
        EXPECT_EQ(gaps.holes, c.holes) << c.name;
        EXPECT_NEAR(gaps.missing, c.missing, 1e-9) << c.name;
        EXPECT_NEAR(gaps.span, c.span, 1e-9) << c.name;
    }
}

TEST(MicCheckBuffers, ListsTheFirstThreeAndTheLastTwo) {
    const std::vector<std::pair<int, std::vector<int>>> cases = {
        {0, {}}, {1, {1, 1}}, {2, {1, 2, 1, 2}}, {3, {1, 2, 3, 2, 3}}, {4, {1, 2, 3, 3, 4}}, {5, {1, 2, 3, 4, 5}},
        {9, {1, 2, 3, 8, 9}}};
    for (const auto& [count, expected] : cases) {
        std::vector<MicArrival> arrivals;
        for (int i = 1; i <= count; ++i) arrivals.push_back({static_cast<double>(i), 0, i});
        std::vector<int> listed;
        for (const MicArrival& a : listedMicBuffers(arrivals)) listed.push_back(static_cast<int>(a.samples));
        EXPECT_EQ(listed, expected) << count << " buffers";
    }
}

TEST(MicCheckCameraWidth, AcceptsOnlyWholeSigned32BitNumbers) {
    EXPECT_EQ(parseCameraWidth("640"), 640);
    EXPECT_EQ(parseCameraWidth("+640"), 640);
    EXPECT_EQ(parseCameraWidth("-8"), -8);
    EXPECT_EQ(parseCameraWidth("2147483647"), 2147483647);
    EXPECT_EQ(parseCameraWidth("-2147483648"), INT32_MIN);
    for (const char* bad : {"--no-mic", "", "+", "-", "2147483648", "12a", " 640", "640 ", "6.4e2", "0x20"})
        EXPECT_FALSE(parseCameraWidth(bad)) << bad;
}

// ---------------------------------------------------------------------------------------
// Stand-in devices.

class FakeStream : public AudioStream {
public:
    void stop() override {}
    bool hasEnded() const override { return false; }
    std::int64_t framesDelivered() const override { return 0; }
};

// A microphone that hands over its blocks at once when recording starts, stamped at the given
// offsets (seconds) from the moment it starts.
class FakeSoundServer : public SoundServer {
public:
    std::vector<double> offsets;
    float amplitude = 0.5f;

    std::vector<CaptureDeviceInfo> microphones() override { return {{"tone", "Tone Microphone"}}; }
    std::unique_ptr<AudioStream> recordSystem(int, AudioBlockHandler) override { return std::make_unique<FakeStream>(); }
    std::unique_ptr<AudioStream> recordInput(const std::string& id, int channels, AudioBlockHandler handler) override {
        if (id != "tone") throw CaptureError::targetNotFound("That microphone");
        const HostTime base = hostClockNow();
        for (double offset : offsets) {
            std::vector<float> block(480 * static_cast<std::size_t>(channels), amplitude);
            handler(block, channels, base + nanosFromSeconds(offset));
        }
        return std::make_unique<FakeStream>();
    }
    std::vector<ApplicationStream> applicationStreams() override { return {}; }
    std::unique_ptr<AudioStream> recordApplicationStream(std::uint32_t, int, AudioBlockHandler) override {
        throw std::runtime_error("gone");
    }
    void onApplicationStreamsChanged(std::function<void()>) override {}
};

class FakeRunningCamera : public RunningCamera {
public:
    void stop() override {}
    int width() const override { return 64; }
    int height() const override { return 48; }
};

class FakeCameras : public CameraSystem {
public:
    struct Camera {
        CaptureDeviceInfo info;
        std::optional<std::vector<CameraFormatDescription>> formats;
        ActiveCameraFormat active;
    };
    std::vector<Camera> list;
    int framesOnOpen = 0;
    bool failToOpen = false;
    std::vector<int> openedWidths;
    std::vector<int> configuredWidths;

    std::vector<CaptureDeviceInfo> cameras() override {
        std::vector<CaptureDeviceInfo> infos;
        for (const Camera& c : list) infos.push_back(c.info);
        return infos;
    }
    std::optional<std::vector<CameraFormatDescription>> formats(const std::string& id) override {
        for (const Camera& c : list)
            if (c.info.id == id) return c.formats;
        return std::nullopt;
    }
    std::optional<ActiveCameraFormat> configureFormat(const std::string& id, int preferredWidth) override {
        configuredWidths.push_back(preferredWidth);
        for (const Camera& c : list)
            if (c.info.id == id) return c.active;
        return std::nullopt;
    }
    std::unique_ptr<RunningCamera> open(const std::string&, int preferredWidth, CameraFrameHandler handler) override {
        openedWidths.push_back(preferredWidth);
        if (failToOpen) throw CaptureError::targetNotFound("That camera");
        for (int i = 0; i < framesOnOpen; ++i) {
            auto picture = std::make_shared<PixelBuffer>(64, 48);
            handler(picture, hostClockNow());
            // The session lets a frame go when the previous one still waits: the next comes
            // once the session has handled and released this one.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (picture.use_count() > 1 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return std::make_unique<FakeRunningCamera>();
    }
};

FakeCameras::Camera camera(const std::string& id, const std::string& name) {
    return {{id, name}, std::vector<CameraFormatDescription>{}, {"BGR3", 1280, 720, {1, 30}}};
}

FrameRateRange upTo(double rate) { return {rate, rate, {}, {}}; }

MicCheckEnvironment micEnvironment(std::vector<std::string> arguments) {
    MicCheckEnvironment environment;
    environment.micID = "tone";
    environment.arguments = std::move(arguments);
    environment.temporaryFolder = scratchFolder("mic");
    environment.windowSeconds = 0;
    // The stand-in microphone hands its blocks over at once; the check handles every block
    // delivered before it stops, so its window need not last.
    environment.sleep = [](double) {};
    return environment;
}

// ---------------------------------------------------------------------------------------
// Microphone check.

TEST(MicCheck, WithoutAMicrophonePrintsOnlyNone) {
    MicCheckEnvironment environment = micEnvironment({"quillmere", "--check-mic"});
    environment.micID.reset();
    Lines out;
    EXPECT_EQ(runMicrophoneCheck(environment, out.printer()), 0);
    EXPECT_EQ(out.lines, std::vector<std::string>{"MIC_NONE"});
    environment.micID = "";
    out.lines.clear();
    runMicrophoneCheck(environment, out.printer());
    EXPECT_EQ(out.lines, std::vector<std::string>{"MIC_NONE"});
}

TEST(MicCheck, NoMicReportsNothingArrivedAndAnEmptyWriter) {
    auto sound = std::make_shared<FakeSoundServer>();
    sound->offsets = {0, 0.01};
    MicCheckEnvironment environment = micEnvironment({"quillmere", "--check-mic", "--no-mic"});
    environment.sound = sound;
    Lines out;
    runMicrophoneCheck(environment, out.printer());
    ASSERT_EQ(out.lines.size(), 3u);
    EXPECT_EQ(out.lines[0], "MIC_GAPS holes=0 missing=0.000s span=0.000s");
    EXPECT_EQ(out.lines[1], "MIC_SUMMARY buffers=0 audio=0.000s first-arrival=-1.000s last-arrival=-1.000s");
    EXPECT_EQ(out.lines[2].rfind("MIC_WRITER appended=0 dropped=0 file=", 0), 0u) << out.lines[2];
    // The temporary file is gone.
    EXPECT_TRUE(fs::is_empty(environment.temporaryFolder));
}

TEST(MicCheck, ReportsBuffersHolesAndTheWrittenFile) {
    auto sound = std::make_shared<FakeSoundServer>();
    // 10 ms blocks; one block late by 20 ms.
    for (int i = 0; i < 10; ++i) sound->offsets.push_back(0.01 * i);
    for (int i = 10; i < 20; ++i) sound->offsets.push_back(0.01 * i + 0.02);
    MicCheckEnvironment environment = micEnvironment({"quillmere", "--check-mic"});
    environment.sound = sound;
    Lines out;
    runMicrophoneCheck(environment, out.printer());
    ASSERT_EQ(out.lines.size(), 8u) << out.lines.front();
    EXPECT_EQ(out.lines[0], "MIC_GAPS holes=1 missing=0.020s span=0.220s");
    EXPECT_EQ(out.lines[1].rfind("MIC_SUMMARY buffers=20 audio=0.200s first-arrival=", 0), 0u) << out.lines[1];
    // The file holds the blocks where they were captured, the hole filled, from the check's
    // start: after however long a busy machine took to open the file and start the microphone
    // (at most the first block's arrival), and to whole frames of the sound encoder.
    ASSERT_EQ(out.lines[2].rfind("MIC_WRITER appended=20 dropped=0 file=", 0), 0u) << out.lines[2];
    const auto secondsAfter = [](const std::string& line, const std::string& key) {
        return std::stod(line.substr(line.find(key) + key.size()));
    };
    const double firstArrival = secondsAfter(out.lines[1], "first-arrival=");
    const double file = secondsAfter(out.lines[2], "file=");
    EXPECT_GE(file, 0.22 - 0.001) << out.lines[2];
    EXPECT_LE(file, firstArrival + 0.22 + 2 * 1024.0 / micCheckSampleRate) << out.lines[1] << "\n" << out.lines[2];
    EXPECT_EQ(out.withPrefix("MIC_BUFFER ").size(), 5u);
    for (const std::string& line : out.withPrefix("MIC_BUFFER ")) EXPECT_NE(line.find(" samples=480"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(environment.temporaryFolder));
}

TEST(MicCheck, AMicrophoneThatFailsToStartIsReportedAndTheCheckGoesOn) {
    MicCheckEnvironment environment = micEnvironment({"quillmere", "--check-mic"});
    environment.micID = "gone";
    environment.sound = std::make_shared<FakeSoundServer>();
    Lines out;
    runMicrophoneCheck(environment, out.printer());
    ASSERT_GE(out.lines.size(), 3u);
    EXPECT_EQ(out.lines[0], "MIC_ERROR That microphone is no longer available.");
    EXPECT_EQ(out.lines[2], "MIC_SUMMARY buffers=0 audio=0.000s first-arrival=-1.000s last-arrival=-1.000s");
}

TEST(MicCheck, WithCameraCountsFramesAndTakesItsWidth) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::string> cameraID;
        bool failToOpen;
        std::optional<int> width;          // the width the camera was opened with
        std::optional<std::string> frames; // the MIC_CAMERA line
        bool micStarted;
    };
    const std::vector<Case> cases = {
        {{"q", "--check-mic", "--with-camera", "640"}, "cam", false, 640, "MIC_CAMERA frames=3", true},
        {{"q", "--check-mic", "--with-camera", "--no-mic"}, "cam", false, 1920, "MIC_CAMERA frames=3", false},
        {{"q", "--check-mic", "--with-camera"}, std::nullopt, false, std::nullopt, std::nullopt, true},
        {{"q", "--check-mic", "--with-camera", "800"}, "cam", true, 800, "MIC_CAMERA frames=0", true},
        {{"q", "--check-mic"}, "cam", false, std::nullopt, std::nullopt, true},
    };
    for (const Case& c : cases) {
        auto cameras = std::make_shared<FakeCameras>();
        cameras->list = {camera("cam", "Desk Camera")};
        cameras->framesOnOpen = 3;
        cameras->failToOpen = c.failToOpen;
        auto sound = std::make_shared<FakeSoundServer>();
        sound->offsets = {0};
        MicCheckEnvironment environment = micEnvironment(c.arguments);
        environment.cameraID = c.cameraID;
        environment.cameras = cameras;
        environment.sound = sound;
        Lines out;
        runMicrophoneCheck(environment, out.printer());
        const std::string label = c.arguments.back();
        if (c.width) {
            ASSERT_EQ(cameras->openedWidths.size(), 1u) << label;
            EXPECT_EQ(cameras->openedWidths[0], *c.width) << label;
        } else {
            EXPECT_TRUE(cameras->openedWidths.empty()) << label;
        }
        const auto frames = out.withPrefix("MIC_CAMERA frames=");
        if (c.frames) {
            ASSERT_EQ(frames.size(), 1u) << label;
            // It comes first after the capture window.
            EXPECT_EQ(out.lines[c.failToOpen ? 1 : 0], frames[0]) << label;
            // A frame that meets an earlier one still waiting is let go, so a busy machine
            // may count fewer than were sent.
            const int counted = std::stoi(frames[0].substr(18));
            if (*c.frames == "MIC_CAMERA frames=0") {
                EXPECT_EQ(counted, 0) << label;
            } else {
                EXPECT_GE(counted, 1) << label;
                EXPECT_LE(counted, 3) << label;
            }
        } else {
            EXPECT_TRUE(frames.empty()) << label;
        }
        EXPECT_EQ(out.withPrefix("CAMERA_ERROR ").size(), c.failToOpen ? 1u : 0u) << label;
        EXPECT_EQ(out.withPrefix("MIC_SUMMARY buffers=1 ").size(), c.micStarted ? 1u : 0u) << label;
    }
}

// ---------------------------------------------------------------------------------------
// Camera check.

TEST(CameraCheck, NoCameraPrintsOnlyDone) {
    Lines out;
    runCameraCheck({"q", "--check-camera", "--formats"}, std::make_shared<FakeCameras>(), out.printer());
    EXPECT_EQ(out.lines, std::vector<std::string>{"CAMERA_DONE"});
    out.lines.clear();
    runCameraCheck({"q", "--check-camera"}, nullptr, out.printer());
    EXPECT_EQ(out.lines, std::vector<std::string>{"CAMERA_DONE"});
}

TEST(CameraCheck, RatesAreListedOnceInTextOrder) {
    std::vector<CameraFormatDescription> formats = {{"YUYV", 640, 480, {upTo(15), upTo(30)}},
                                                    {"MJPG", 1280, 720, {upTo(30), upTo(60)}}};
    EXPECT_EQ(offeredCameraRates(formats), "15.00000 30.00000 60.00000");
    formats.push_back({"MJPG", 640, 480, {upTo(120)}});
    EXPECT_EQ(offeredCameraRates(formats), "120.00000 15.00000 30.00000 60.00000");
    EXPECT_EQ(cameraFormatRates({"YUYV", 1, 1, {upTo(29.97)}}), "30");
    EXPECT_EQ(cameraFormatRates({"YUYV", 1, 1, {upTo(30), upTo(30), upTo(7.5)}}), "30,30,8");
}

TEST(CameraCheck, PrintsEachCamerasFormatsBeforeItsChosenFormat) {
    auto cameras = std::make_shared<FakeCameras>();
    FakeCameras::Camera first = camera("/dev/video0", "Desk\nCamera");
    first.formats = std::vector<CameraFormatDescription>{{"YUYV", 640, 480, {upTo(30), upTo(15)}},
                                                         {"MJPG", 1920, 1080, {upTo(29.97)}}};
    first.active = {"BGR3", 1920, 1080, {1001, 30000}};
    FakeCameras::Camera gone = camera("/dev/video1", "Unplugged");
    gone.formats = std::nullopt;
    FakeCameras::Camera second = camera("/dev/video2", "Side Camera");
    second.formats = std::vector<CameraFormatDescription>{{"YUYV", 320, 240, {upTo(60)}}};
    second.active = {"BGR3", 320, 240, {1, 60}};
    cameras->list = {first, gone, second};

    Lines out;
    runCameraCheck({"q", "--check-camera", "--formats"}, cameras, out.printer());
    EXPECT_EQ(out.lines, (std::vector<std::string>{
                             "CAMERA_FORMAT Desk\\nCamera YUYV 640x480 @ 30,15",
                             "CAMERA_FORMAT Desk\\nCamera MJPG 1920x1080 @ 30",
                             "CAMERA_OK Desk\\nCamera BGR3 1920x1080 29.97003 fps (rates offered: 15.00000 29.97000 30.00000)",
                             "CAMERA_FORMAT Side Camera YUYV 320x240 @ 60",
                             "CAMERA_OK Side Camera BGR3 320x240 60.00000 fps (rates offered: 60.00000)",
                             "CAMERA_DONE",
                         }));
    // The recording's format choice, at the default width.
    EXPECT_EQ(cameras->configuredWidths, (std::vector<int>{1920, 1920}));

    out.lines.clear();
    runCameraCheck({"q", "--check-camera"}, cameras, out.printer());
    EXPECT_EQ(out.lines.size(), 3u);
    EXPECT_TRUE(out.withPrefix("CAMERA_FORMAT ").empty());
}

// ---------------------------------------------------------------------------------------
// Device check.

// A connected device that sends `frames` pictures and stereo sound blocks while the check
// waits, at the clock's media times.
class FakeDeviceRecording : public DeviceRecording {
public:
    struct Log {
        std::mutex lock;
        std::vector<std::shared_ptr<TrackWriter>> screens, systems;
        int finished = 0;
    };

    FakeDeviceRecording(std::pair<int, int> size, bool sendsAudio, std::shared_ptr<Log> log)
        : size_(size), sendsAudio_(sendsAudio), log_(std::move(log)) {}

    std::pair<int, int> start() override { return size_; }
    void setWriters(std::shared_ptr<TrackWriter> screen, std::shared_ptr<TrackWriter> system) override {
        screen_ = screen;
        system_ = system;
        std::lock_guard guard(log_->lock);
        if (screen) log_->screens.push_back(screen);
        if (system) log_->systems.push_back(system);
    }
    void finish() override {
        std::lock_guard guard(log_->lock);
        ++log_->finished;
    }
    bool audioOutputAdded() const override { return sendsAudio_; }
    std::int64_t audioArrived() const override { return arrived_; }
    std::int64_t audioTimed() const override { return timed_; }

    // One second of the device: 10 pictures and 100 blocks of a 0.5 sine.
    void play() {
        auto picture = std::make_shared<PixelBuffer>(size_.first, size_.second);
        for (int i = 0; i < 10; ++i) {
            const std::int64_t before = screen_->appendedCount();
            screen_->append(CaptureSample::video(picture), nanosFromSeconds(0.1 * i));
            // Pictures are dropped while the encoder is busy; let it take each one.
            test::waitFor([&] { return screen_->appendedCount() > before; });
        }
        if (!sendsAudio_) return;
        for (int b = 0; b < 100; ++b) {
            auto block = std::make_shared<std::vector<float>>(960);
            for (int i = 0; i < 480; ++i) {
                const float v = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440 * (b * 480 + i) / 48000.0));
                (*block)[static_cast<std::size_t>(i) * 2] = v;
                (*block)[static_cast<std::size_t>(i) * 2 + 1] = v;
            }
            ++arrived_;
            ++timed_;
            system_->append(CaptureSample::audio(block, 2), nanosFromSeconds(0.01 * b));
        }
    }

private:
    std::pair<int, int> size_;
    bool sendsAudio_;
    std::shared_ptr<Log> log_;
    std::shared_ptr<TrackWriter> screen_, system_;
    std::int64_t arrived_ = 0, timed_ = 0;
};

struct DeviceWorld {
    std::vector<CaptureDeviceInfo> devices;
    std::vector<CaptureDeviceInfo> microphones;
    std::vector<CaptureDeviceInfo> cameras;
    std::map<std::string, std::pair<int, int>> sizes;  // absent: the device cannot be opened
    bool sendsAudio = true;
    std::shared_ptr<FakeDeviceRecording::Log> log = std::make_shared<FakeDeviceRecording::Log>();
    FakeDeviceRecording* current = nullptr;
    std::vector<std::string> folderSeen;

    DeviceCheckEnvironment environment(std::vector<std::string> arguments, const fs::path& temporary) {
        DeviceCheckEnvironment e;
        e.arguments = std::move(arguments);
        e.cameraAccessGranted = [] { return true; };
        e.externalDevices = [this] { return devices; };
        e.microphones = [this] { return microphones; };
        e.cameras = [this] { return cameras; };
        e.makeRecording = [this](const std::string& id, std::shared_ptr<RecordingClock>) -> std::unique_ptr<DeviceRecording> {
            const auto found = sizes.find(id);
            if (found == sizes.end()) throw CaptureError::targetNotFound("That device");
            auto recording = std::make_unique<FakeDeviceRecording>(found->second, sendsAudio, log);
            current = recording.get();
            return recording;
        };
        e.temporaryFolder = temporary;
        e.windowSeconds = 0;
        e.sleep = [this, temporary](double) {
            for (const auto& entry : fs::directory_iterator(temporary)) folderSeen.push_back(entry.path().filename());
            current->play();
        };
        return e;
    }
};

double levelIn(const std::string& line) { return std::stod(line.substr(line.find("level=") + 6)); }

TEST(DeviceCheck, NoPermissionOrNoDeviceEndAtOnce) {
    DeviceWorld world;
    const fs::path temporary = scratchFolder("device-none");
    DeviceCheckEnvironment environment = world.environment({"q", "--check-device"}, temporary);
    Lines out;
    runDeviceCheck(environment, out.printer());
    EXPECT_EQ(out.lines, std::vector<std::string>{"DEVICE_NONE"});

    world.devices = {{"ipad", "Test iPad"}};
    environment = world.environment({"q", "--check-device"}, temporary);
    environment.cameraAccessGranted = [] { return false; };
    out.lines.clear();
    runDeviceCheck(environment, out.printer());
    EXPECT_EQ(out.lines, std::vector<std::string>{"DEVICE_NO_PERMISSION"});
}

TEST(DeviceCheck, OwnOnlyListsTheDevicesOwnInputsAndRecordsNothing) {
    DeviceWorld world;
    world.devices = {{"ipad", "Test iPad"}, {"phone", "Phone"}};
    world.microphones = {{"m1", "Test iPad Microphone"}, {"m2", "Test iPad2 Microphone"}, {"m3", "Phone Mic"}};
    world.cameras = {{"c1", "Test iPad Camera"}, {"c2", "Desk Camera"}};
    const fs::path temporary = scratchFolder("device-own");
    Lines out;
    runDeviceCheck(world.environment({"q", "--check-device", "--own-only"}, temporary), out.printer());
    EXPECT_EQ(out.lines, (std::vector<std::string>{"DEVICE_OWN mic: Test iPad Microphone",
                                                   "DEVICE_OWN camera: Test iPad Camera", "DEVICE_OWN mic: Phone Mic"}));
    EXPECT_TRUE(fs::is_empty(temporary));
    EXPECT_TRUE(world.log->screens.empty());
}

TEST(DeviceCheck, RecordsEachDeviceAndMeasuresOnlyFinishedFiles) {
    DeviceWorld world;
    world.devices = {{"broken", "Old Phone"}, {"ipad", "Test\tiPad"}};
    world.sizes = {{"ipad", {1179, 2556}}};
    const fs::path temporary = scratchFolder("device-record");
    Lines out;
    runDeviceCheck(world.environment({"q", "--check-device", "--mic", "none"}, temporary), out.printer());
    ASSERT_EQ(out.lines.size(), 3u);
    EXPECT_EQ(out.lines[0], "DEVICE_ERROR Old Phone: That device is no longer available.");
    ASSERT_EQ(world.log->screens.size(), 1u);
    EXPECT_EQ(out.lines[1],
              "DEVICE_OK Test\\tiPad 1179x2556 frames=" + std::to_string(world.log->screens[0]->appendedCount()));
    EXPECT_GT(world.log->screens[0]->appendedCount(), 0);
    EXPECT_EQ(out.lines[2].rfind("DEVICE_AUDIO output=yes arrived=100 timed=100 written=100 level=", 0), 0u)
        << out.lines[2];
    // A 0.5 sine: its level is 0.5 / sqrt(2), measured on the whole, finished file.
    EXPECT_NEAR(levelIn(out.lines[2]), 0.35355, 0.01) << out.lines[2];
    // The screen writer takes the even size; every writer was finished before measuring.
    EXPECT_EQ(world.log->screens[0]->kind().width, 1178);
    EXPECT_EQ(world.log->screens[0]->kind().height, 2556);
    EXPECT_TRUE(world.log->screens[0]->isFinished());
    EXPECT_TRUE(world.log->systems[0]->isFinished());
    EXPECT_EQ(world.log->finished, 1);
    // The folder was there while recording and is gone afterwards.
    ASSERT_EQ(world.folderSeen.size(), 1u);
    EXPECT_EQ(world.folderSeen[0].rfind("device-check-", 0), 0u);
    EXPECT_TRUE(fs::is_empty(temporary));
}

TEST(DeviceCheck, ADeviceWithoutSoundMeasuresMinusOneAndAMicrophoneIsRecordedAlongside) {
    DeviceWorld world;
    world.devices = {{"ipad", "Test iPad"}};
    world.sizes = {{"ipad", {320, 240}}};
    world.sendsAudio = false;
    const fs::path temporary = scratchFolder("device-mic");
    auto sound = std::make_shared<FakeSoundServer>();
    DeviceCheckEnvironment environment = world.environment({"q", "--check-device"}, temporary);
    environment.micID = "tone";
    environment.sound = sound;
    // The microphone's blocks are older than the clock's start: none is written.
    sound->offsets = {-0.02, -0.01};
    Lines out;
    runDeviceCheck(environment, out.printer());
    ASSERT_EQ(out.lines.size(), 3u) << out.lines[0];
    EXPECT_EQ(out.lines[0],
              "DEVICE_OK Test iPad 320x240 frames=" + std::to_string(world.log->screens.at(0)->appendedCount()));
    EXPECT_EQ(out.lines[1], "DEVICE_AUDIO output=no arrived=0 timed=0 written=0 level=-1.00000");
    EXPECT_EQ(out.lines[2], "DEVICE_MIC Tone Microphone buffers=0 level=-1.00000");

    // A microphone that cannot start fails this device only.
    environment.micID = "gone";
    out.lines.clear();
    runDeviceCheck(environment, out.printer());
    EXPECT_EQ(out.lines, std::vector<std::string>{"DEVICE_ERROR Test iPad: That microphone is no longer available."});
    EXPECT_TRUE(fs::is_empty(temporary));
}

TEST(DeviceCheck, ThisComputerListsNoDevice) {
    Lines out;
    DeviceCheckEnvironment environment = systemDeviceCheckEnvironment({"quillmere", "--check-device"});
    environment.micID.reset();
    runDeviceCheck(environment, out.printer());
    EXPECT_EQ(out.lines, std::vector<std::string>{"DEVICE_NONE"});
}

// ---------------------------------------------------------------------------------------
// Own-capture comparisons.

QImage filled(int w, int h, QColor color) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

TEST(OwnCaptureImages, DetailAndDifferencesOfThumbnails) {
    QImage pattern(400, 300, QImage::Format_RGB32);
    pattern.fill(Qt::white);
    {
        QPainter p(&pattern);
        for (int x = 0; x < 400; x += 40) p.fillRect(x, 0, 20, 300, QColor(20, 90, 200));
    }
    EXPECT_EQ(thumbnailBytes(pattern).size(), 18432u);
    EXPECT_TRUE(thumbnailBytes(QImage()).empty());
    EXPECT_DOUBLE_EQ(imageDetail(filled(50, 50, QColor(90, 90, 90))), 0.0);
    EXPECT_DOUBLE_EQ(imageDetail(QImage()), 0.0);
    EXPECT_GT(imageDetail(pattern), 40.0);

    EXPECT_DOUBLE_EQ(thumbnailDifference(pattern, pattern), 0.0);
    EXPECT_DOUBLE_EQ(thumbnailDifference(pattern, pattern, QRect(10, 10, 100, 80)), 0.0);
    EXPECT_DOUBLE_EQ(thumbnailDifference(filled(100, 100, Qt::black), filled(100, 100, Qt::white)), 255.0);
    // A region off the image.
    EXPECT_DOUBLE_EQ(thumbnailDifference(pattern, pattern, QRect(500, 10, 100, 80)), -1.0);
    EXPECT_DOUBLE_EQ(thumbnailDifference(QImage(), pattern), -1.0);
}

TEST(OwnCaptureImages, ADifferenceLooksOnlyAtTheShrunkRegion) {
    // The two images differ only in a 20 px border round a 200 × 100 region: the region's
    // quarter-inset (at most 24 px) leaves the border out.
    QImage a = filled(400, 300, Qt::gray);
    QImage b = a.copy();
    {
        QPainter p(&b);
        p.fillRect(100, 100, 200, 20, Qt::red);
        p.fillRect(100, 180, 200, 20, Qt::red);
    }
    EXPECT_DOUBLE_EQ(thumbnailDifference(a, b, QRect(100, 100, 200, 100)), 0.0);
    EXPECT_GT(thumbnailDifference(a, b, QRect(100, 90, 200, 60)), 10.0);
    // At the edge the region is cut by the image's bounds.
    EXPECT_DOUBLE_EQ(thumbnailDifference(a, b, QRect(350, 250, 100, 100)), 0.0);
}

// Takes learn of the floating control panels as they show and hide.
TEST(OwnControlWindows, ShownPanelsArePublishedToTheCapture) {
    FloatingPanel panel;
    panel.resize(200, 80);
    QWidget ordinary;
    ordinary.show();
    panel.orderFront(QPoint(10, 10));
    const auto id = static_cast<std::uint32_t>(panel.winId());
    EXPECT_EQ(ownControlWindowNumbers(), std::set<std::uint32_t>{id});
    EXPECT_EQ(recordingControlWindows(), std::set<std::uint32_t>{id});
    panel.hide();
    EXPECT_TRUE(ownControlWindowNumbers().empty());
    EXPECT_TRUE(recordingControlWindows().empty());
}

}  // namespace
}  // namespace qm
