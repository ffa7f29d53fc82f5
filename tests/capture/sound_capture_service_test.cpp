// Real recordings from the PulseAudio server the test run starts: its default sink is the
// null sink "rec_sink", its default source "mic_sink.monitor".
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "capture/app_audio_capturer.hpp"
#include "capture/capture_controller.hpp"
#include "capture/capture_sessions.hpp"
#include "capture_test_support.hpp"
#include "core/capture/capture_error.hpp"
#include "platform/media/media_probe.hpp"
#include "screen_take.hpp"
#include "support/test_settings.hpp"

namespace qm {
namespace {

using testing::ScratchFolder;

void sleepSeconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

// A 16-bit stereo WAV file of a sine tone.
void writeToneWav(const std::filesystem::path& path, double frequency, double seconds) {
    const int frames = static_cast<int>(seconds * 48000);
    std::vector<std::int16_t> data(static_cast<std::size_t>(frames) * 2);
    const auto samples = testing::tone(frequency, frames, 2);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::int16_t>(samples[i] * 32767);
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const auto bytes = static_cast<std::uint32_t>(data.size() * 2);
    out.write("RIFF", 4), u32(36 + bytes), out.write("WAVEfmt ", 8), u32(16), u16(1), u16(2), u32(48000),
        u32(48000 * 4), u16(4), u16(16), out.write("data", 4), u32(bytes);
    out.write(reinterpret_cast<const char*>(data.data()), bytes);
}

// A tone player whose program name is `program` (a copy of the server's command-line
// player), playing into `device` (the default sink when empty). Killed with the object.
class TonePlayer {
public:
    TonePlayer(const ScratchFolder& folder, const std::string& program, double frequency, const std::string& device = "") {
        const auto binary = folder / program;
        std::filesystem::copy_file("/usr/bin/pacat", binary, std::filesystem::copy_options::overwrite_existing);
        const auto wav = folder / (program + ".wav");
        writeToneWav(wav, frequency, 8.0);
        pid_ = fork();
        if (pid_ == 0) {
            const std::string deviceArg = "--device=" + device;
            if (device.empty())
                execl(binary.c_str(), program.c_str(), "--playback", "--file-format=wav", wav.c_str(), static_cast<char*>(nullptr));
            else
                execl(binary.c_str(), program.c_str(), "--playback", "--file-format=wav", deviceArg.c_str(), wav.c_str(),
                      static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~TonePlayer() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
};

// The track's length and main frequency.
struct Heard {
    double seconds = 0;
    double frequency = 0;
    double loudness = 0;
    double sounding = 0;  // share of the track that carries sound
};

Heard listen(const std::filesystem::path& path) {
    const auto samples = testing::readMono(path);
    return {static_cast<double>(samples.size()) / 48000.0, testing::dominantFrequency(samples), testing::rms(samples),
            testing::soundingShare(samples)};
}

class SoundCaptureTest : public ::testing::Test {
protected:
    std::shared_ptr<SoundServer> server = connectSoundServer();
    ScratchFolder folder;
};

TEST_F(SoundCaptureTest, AllApplicationsSoundIsRecordedWithTheScreen) {
    auto screen = openX11Screen();
    TonePlayer player(folder, "tone-player", 440);
    sleepSeconds(0.5);
    testing::ScreenTake take(*screen, CaptureTarget::display(screen->loadShareableContent().displays.at(0).displayID),
                             folder.path(), 30, server.get());
    take.waitForSound();
    take.begin();
    sleepSeconds(3.0);
    const double length = take.end();

    const MediaInfo info = probeMedia(folder / "system.mov");
    ASSERT_EQ(info.audio.size(), 1u);
    EXPECT_EQ(info.audio[0].channels, 2);
    EXPECT_EQ(info.audio[0].sampleRate, 48000);
    const Heard heard = listen(folder / "system.mov");
    // As long as the take, as its clock measured it (a busy machine sleeps longer than asked).
    EXPECT_NEAR(heard.seconds, length, 0.15);
    EXPECT_NEAR(heard.frequency, 440, 5);
    EXPECT_GT(heard.sounding, 0.95) << "the tone plays through the whole take";
}

TEST_F(SoundCaptureTest, ApplicationSoundRecordsOnlyTheChosenApplication) {
    auto clock = std::make_shared<RecordingClock>();
    auto writer = std::make_shared<TrackWriter>(folder / "system.mov", TrackKind::audio(2));
    writer->start();
    AppAudioCapturer capturer(server, {"tone-chosen"}, writer, clock);
    capturer.startStream();
    clock->startAt(hostClockNow());
    // Both players start during the take; the chosen one is picked up as it appears.
    TonePlayer chosen(folder, "tone-chosen", 440);
    TonePlayer other(folder, "tone-other", 1000);
    sleepSeconds(4.0);
    clock->stop();
    capturer.finish();

    EXPECT_EQ(capturer.recordedStreams().size(), 1u);
    // The sound server may take a moment before a new stream delivers; from then on the
    // chosen tone, and only it, is in the track.
    const Heard heard = listen(folder / "system.mov");
    EXPECT_GT(heard.seconds * heard.sounding, 1.5);
    EXPECT_NEAR(heard.frequency, 440, 8) << "a mix with the other player would cross zero far more often";
}

TEST_F(SoundCaptureTest, ApplicationSoundOfNoRunningApplicationGivesAnEmptyTrack) {
    auto clock = std::make_shared<RecordingClock>();
    auto writer = std::make_shared<TrackWriter>(folder / "system.mov", TrackKind::audio(2));
    writer->start();
    TonePlayer other(folder, "tone-other", 1000);
    AppAudioCapturer capturer(server, {"not-running"}, writer, clock);
    capturer.startStream();
    clock->startAt(hostClockNow());
    sleepSeconds(0.5);
    clock->stop();
    capturer.finish();
    EXPECT_TRUE(capturer.recordedStreams().empty());
    EXPECT_EQ(writer->appendedCount(), 0);
    EXPECT_LT(listen(folder / "system.mov").seconds, 0.05);
}

TEST_F(SoundCaptureTest, TheMicrophoneRecordsWhatItsSourceHears) {
    TonePlayer player(folder, "tone-mic", 660, "mic_sink");
    MicSession mic(server);
    mic.start("mic_sink.monitor");
    auto clock = std::make_shared<RecordingClock>();
    auto writer = std::make_shared<TrackWriter>(folder / "mic.mov", TrackKind::audio(1));
    writer->start();
    mic.setHandler(writeSampleAtClockTime(clock, writer));
    for (int i = 0; i < 500 && mic.framesDelivered() == 0; ++i) sleepSeconds(0.01);
    clock->startAt(hostClockNow());
    sleepSeconds(2.0);
    const double length = clock->elapsed();
    clock->stop();
    mic.setHandler({});
    mic.drain();
    ASSERT_TRUE(writer->finish());

    const MediaInfo info = probeMedia(folder / "mic.mov");
    ASSERT_EQ(info.audio.size(), 1u);
    EXPECT_EQ(info.audio[0].channels, 1);
    const Heard heard = listen(folder / "mic.mov");
    EXPECT_NEAR(heard.seconds, length, 0.15);
    EXPECT_NEAR(heard.frequency, 660, 5);
    EXPECT_GT(heard.sounding, 0.95);
}

TEST_F(SoundCaptureTest, AMissingMicrophoneIsRefused) {
    MicSession mic(server);
    EXPECT_THROW(mic.start("no-such-source"), CaptureError);
    EXPECT_FALSE(mic.isRunning());
    // Monitors of outputs are no microphones, except the one made the default input.
    bool defaultInputListed = false;
    for (const auto& m : server->microphones()) {
        EXPECT_NE(m.id, "rec_sink.monitor");
        defaultInputListed = defaultInputListed || m.id == "mic_sink.monitor";
    }
    EXPECT_TRUE(defaultInputListed);
}

// The picker's preview may still run the microphone chosen before; the take records the one
// its request names.
TEST_F(SoundCaptureTest, ATakeRecordsTheChosenMicrophoneNotTheOneStillRunning) {
    TonePlayer player(folder, "tone-chosen", 660, "mic_sink");
    auto mic = std::make_shared<MicSession>(server);
    mic->start("rec_sink.monitor");  // silent: nothing plays to that output
    auto screen = openX11Screen();
    CaptureRequest request;
    request.target = CaptureTarget::display(screen->loadShareableContent().displays.at(0).displayID);
    request.frameRate = 30;
    request.micID = "mic_sink.monitor";
    CaptureEnvironment env = CaptureEnvironment::standard(test::takeSettings());
    env.sound = server;
    const std::filesystem::path projects = folder.path();
    env.settings.projectsFolder = [projects] { return projects.string(); };
    env.settings.setActiveRecordingPath = [](const std::optional<std::string>&) {};
    env.accessibility = [] { return std::shared_ptr<Accessibility>(); };
    CaptureController controller(request, mic, nullptr, env);
    controller.start();
    // As a countdown does, give the newly opened microphone a moment to deliver.
    for (int i = 0; i < 500 && mic->framesDelivered() == 0; ++i) sleepSeconds(0.01);
    controller.begin();
    sleepSeconds(1.5);
    const auto kept = controller.stop();
    ASSERT_TRUE(kept);
    EXPECT_EQ(mic->deviceID(), "mic_sink.monitor");
    const RecordingManifest manifest = kept->loadManifest();
    ASSERT_TRUE(manifest.tracks.mic);
    EXPECT_EQ(manifest.tracks.mic->deviceName, std::optional<std::string>("Monitor of Microphone"));
    const Heard heard = listen(kept->recordingURL() / "mic.mov");
    EXPECT_NEAR(heard.frequency, 660, 8);
    EXPECT_GT(heard.sounding, 0.8);
    mic->stop();
}

}  // namespace
}  // namespace qm
