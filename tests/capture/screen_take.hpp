#pragma once
// Runs a screen take the way the capture controller does: resolve the target, choose the
// size and codec, make the writers, start the stream, start the clock and begin, then stop
// the clock and finish.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "capture/encoder_probe.hpp"
#include "capture/screen_capturer.hpp"
#include "capture/track_writer.hpp"
#include "core/capture/capture_target.hpp"

namespace qm::testing {

struct ScreenTake {
    std::shared_ptr<RecordingClock> clock = std::make_shared<RecordingClock>();
    std::shared_ptr<TrackWriter> writer;
    std::shared_ptr<TrackWriter> audioWriter;
    std::unique_ptr<ScreenCapturer> capturer;
    ResolvedTarget resolved;

    ScreenTake(ScreenSource& screen, const CaptureTarget& target, const std::filesystem::path& folder, int fps = 30,
               SoundServer* sound = nullptr) {
        const ShareableContent content = screen.loadShareableContent();
        resolved = resolveCaptureTarget(content, target, false, false, OwnProcess{getpid(), {}});
        const auto choice = CaptureResolution::choice(false, resolved.pointSize.width * resolved.scale,
                                                      resolved.pointSize.height * resolved.scale, probeVideoEncoder);
        writer = std::make_shared<TrackWriter>(
            folder / "screen.mov",
            TrackKind::video(static_cast<int>(choice.width), static_cast<int>(choice.height), choice.codec, fps,
                             choice.width * choice.height * fps / 8));
        writer->start();
        ScreenCapturer::SystemSoundOpener opener;
        if (sound) {
            audioWriter = std::make_shared<TrackWriter>(folder / "system.mov", TrackKind::audio(2));
            audioWriter->start();
            opener = [sound](AudioBlockHandler handler) { return sound->recordSystem(2, std::move(handler)); };
        }
        capturer = std::make_unique<ScreenCapturer>(screen.openFrames(resolved), fps, choice, writer, audioWriter, clock,
                                                    [](const std::string&, bool) {}, opener);
        capturer->startStream();
    }

    // Waits (up to 5 s) until the system's sound arrives, as the countdown of a real take does.
    void waitForSound() {
        for (int i = 0; i < 500 && capturer->statistics().soundFramesDelivered == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // Waits (up to 60 s) until the stream has grabbed the screen once, so the take's first
    // frame shows what is on screen now however slowly the machine starts the stream.
    void waitForFirstFrame() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (capturer->statistics().delivered == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // Waits (up to 60 s) until the stream has grabbed the screen once more than `before` grabs.
    void waitForGrabAfter(std::int64_t before) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (capturer->statistics().delivered <= before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // Waits (up to 60 s) until the stream has grabbed the screen and seen no change for half a
    // second: what the test put on screen has arrived, including the server's late reports of it.
    void waitForStillScreen() {
        waitForFirstFrame();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        auto seen = capturer->statistics().delivered;
        auto stillSince = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < deadline &&
               std::chrono::steady_clock::now() - stillSince < std::chrono::milliseconds(500)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (const auto now = capturer->statistics().delivered; now != seen) {
                seen = now;
                stillSince = std::chrono::steady_clock::now();
            }
        }
    }

    // Waits (up to 60 s) until the writer has taken `frames` frames since the take began.
    void waitForWrittenFrames(std::int64_t frames) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (capturer->statistics().written < frames && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    void begin() {
        clock->startAt(hostClockNow());
        capturer->begin();
    }

    // Returns the take's length in seconds, as its clock measured it.
    double end() {
        const double elapsed = clock->elapsed();
        clock->stop();
        capturer->finish(nanosFromSeconds(elapsed));
        return elapsed;
    }
};

}  // namespace qm::testing
