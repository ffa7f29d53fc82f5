// Screen recording under load: a client redraws the whole screen every frame (a grid of
// changing colours) while a take of the display records for 10 s, in HEVC (the settings'
// default where the machine keeps up) and in H.264. Reports the frames the
// stream delivered, the frames written, the share dropped (before the writer or by it), and
// the CPU seconds this process spent per recorded second; once on all cores and once held to
// two (the X server and the drawing client are not held).
//
//   QM_XVFB_SCREEN=1920x1080x24 scripts/with-services.sh --x11 -- build/bin/bench_capture
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "capture/encoder_probe.hpp"
#include "capture/screen_capturer.hpp"
#include "capture/track_writer.hpp"
#include "core/capture/capture_target.hpp"

namespace qm {
namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Repaints the whole screen, in 16 × 9 tiles of changing colour, `rate` times a second.
class Painter {
public:
    explicit Painter(int rate) : rate_(rate) {
        thread_ = std::thread([this] { run(); });
    }
    ~Painter() {
        stop_ = true;
        thread_.join();
    }

private:
    void run() {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const int w = screen->width_in_pixels, h = screen->height_in_pixels;
        const xcb_window_t window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, static_cast<std::uint16_t>(w),
                          static_cast<std::uint16_t>(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(c, window);
        const xcb_gcontext_t gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, window, 0, nullptr);
        auto next = std::chrono::steady_clock::now();
        for (std::uint32_t frame = 0; !stop_; ++frame) {
            for (int ty = 0; ty < 9; ++ty)
                for (int tx = 0; tx < 16; ++tx) {
                    const std::uint32_t colour = ((frame * 7 + tx * 31 + ty * 57) * 0x010305u) & 0xffffff;
                    xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &colour);
                    const xcb_rectangle_t r{static_cast<std::int16_t>(tx * w / 16), static_cast<std::int16_t>(ty * h / 9),
                                            static_cast<std::uint16_t>(w / 16 + 1), static_cast<std::uint16_t>(h / 9 + 1)};
                    xcb_poly_fill_rectangle(c, window, gc, 1, &r);
                }
            xcb_flush(c);
            next += std::chrono::nanoseconds(1'000'000'000 / rate_);
            std::this_thread::sleep_until(next);
        }
        xcb_disconnect(c);
    }

    int rate_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void ScreenTake(benchmark::State& state) {
    const int fps = static_cast<int>(state.range(0));
    const int cores = static_cast<int>(state.range(1));
    const bool hevc = state.range(2) != 0;
    const double seconds = 10;
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X display: run under scripts/with-services.sh --x11");
        return;
    }
    cpu_set_t previous;
    sched_getaffinity(0, sizeof previous, &previous);
    if (cores > 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int i = 0; i < cores; ++i) CPU_SET(i, &set);
        sched_setaffinity(0, sizeof set, &set);
    }
    const auto folder = std::filesystem::temp_directory_path() / ("qm-bench-capture-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    for (auto _ : state) {
        Painter painter(fps);
        auto screen = openX11Screen();
        const ShareableContent content = screen->loadShareableContent();
        const ResolvedTarget resolved = resolveCaptureTarget(content, CaptureTarget::display(content.displays.at(0).displayID),
                                                             false, false, OwnProcess{getpid(), {}});
        const auto choice = CaptureResolution::choice(hevc, resolved.pointSize.width, resolved.pointSize.height, probeVideoEncoder);
        auto clock = std::make_shared<RecordingClock>();
        auto writer = std::make_shared<TrackWriter>(
            folder / "screen.mov", TrackKind::video(static_cast<int>(choice.width), static_cast<int>(choice.height),
                                                    choice.codec, fps, choice.width * choice.height * fps / 8));
        writer->start();
        ScreenCapturer capturer(screen->openFrames(resolved), fps, choice, writer, nullptr, clock, {});
        capturer.startStream();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const double cpuBefore = cpuSeconds();
        clock->startAt(hostClockNow());
        capturer.begin();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double elapsed = clock->elapsed();
        clock->stop();
        const auto before = capturer.statistics();
        capturer.finish(nanosFromSeconds(elapsed));
        const double cpu = cpuSeconds() - cpuBefore;
        const auto s = capturer.statistics();
        const double lost = static_cast<double>(before.queueDropped + s.writerDropped);
        state.counters["delivered"] = static_cast<double>(before.delivered);
        state.counters["written"] = static_cast<double>(s.written);
        state.counters["dropped_pct"] = 100.0 * lost / std::max<double>(1, static_cast<double>(before.delivered));
        state.counters["cpu_s_per_s"] = cpu / elapsed;
        state.counters["width"] = static_cast<double>(choice.width);
        state.counters["hevc"] = choice.codec == CaptureCodec::hevc ? 1 : 0;
    }
    std::filesystem::remove_all(folder);
    sched_setaffinity(0, sizeof previous, &previous);
}

BENCHMARK(ScreenTake)
    ->ArgNames({"fps", "cores", "hevc"})
    ->Args({60, 0, 1})
    ->Args({60, 0, 0})
    ->Args({60, 2, 1})
    ->Args({60, 2, 0})
    ->Args({30, 2, 1})
    ->Args({30, 2, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace qm
