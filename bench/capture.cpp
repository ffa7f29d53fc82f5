// Screen recording under load: a client redraws the whole screen every frame (a grid of
// changing colours) while a take of the display records for 10 s, in HEVC (off by default:
// software HEVC falls behind) and in H.264. Reports the frames the
// stream delivered, the frames written, the share dropped (before the writer or by it), and
// the CPU seconds this process spent per recorded second; once on all cores and once held to
// two (the X server and the drawing client are not held), with the number of this process's
// threads that could run outside the cores it was held to (0 when the hold holds).
//
//   QM_XVFB_SCREEN=1920x1080x24 scripts/with-services.sh --x11 -- build/bin/bench_capture
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <dirent.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <vector>
#include <filesystem>
#include <thread>

#include "capture/capture_sample.hpp"
#include "capture/encoder_probe.hpp"
#include "capture/screen_capturer.hpp"
#include "capture/track_writer.hpp"
#include "core/capture/capture_target.hpp"
#include "platform/capture/portal_screen.hpp"
#include "platform/media/pixel_buffer.hpp"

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

// How many of this process's threads may run on a processor outside `pin`.
int threadsOutside(const cpu_set_t& pin) {
    int outside = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return 0;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(std::atoi(entry->d_name), sizeof allowed, &allowed) != 0) continue;
        cpu_set_t beyond;
        CPU_XOR(&beyond, &allowed, &pin);
        CPU_AND(&beyond, &beyond, &allowed);
        if (CPU_COUNT(&beyond) > 0) ++outside;
    }
    closedir(tasks);
    return outside;
}

// Records `seconds` of a resolved display through the screen capturer and its writer and sets
// the counters: frames delivered, written, the share dropped and processor seconds per second.
void measureTake(benchmark::State& state, ScreenSource& screen, const ResolvedTarget& resolved, int fps, double seconds,
                 const std::filesystem::path& folder, bool hevc = false) {
    const auto choice = CaptureResolution::choice(hevc, resolved.pointSize.width, resolved.pointSize.height, probeVideoEncoder);
    auto clock = std::make_shared<RecordingClock>();
    auto writer = std::make_shared<TrackWriter>(
        folder / "screen.mov", TrackKind::video(static_cast<int>(choice.width), static_cast<int>(choice.height),
                                                choice.codec, fps, choice.width * choice.height * fps / 8));
    writer->start();
    ScreenCapturer capturer(screen.openFrames(resolved), fps, choice, writer, nullptr, clock, {});
    capturer.startStream();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double cpuBefore = cpuSeconds();
    clock->startAt(hostClockNow());
    capturer.begin();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    // The encoder's threads, while they run: none may leave the processors this thread holds.
    cpu_set_t pin;
    CPU_ZERO(&pin);
    sched_getaffinity(0, sizeof pin, &pin);
    state.counters["threads_off_pin"] = threadsOutside(pin);
    const double elapsed = clock->elapsed();
    clock->stop();
    const auto before = capturer.statistics();
    capturer.finish(nanosFromSeconds(elapsed));
    const double cpu = cpuSeconds() - cpuBefore;
    const auto s = capturer.statistics();
    const double lost = static_cast<double>(before.queueDropped + s.writerDropped);
    state.counters["delivered"] = static_cast<double>(before.delivered);
    state.counters["written"] = static_cast<double>(s.written);
    state.counters["dropped"] = lost;
    state.counters["dropped_pct"] = 100.0 * lost / std::max<double>(1, static_cast<double>(before.delivered));
    state.counters["cpu_s_per_s"] = cpu / elapsed;
    state.counters["width"] = static_cast<double>(choice.width);
    state.counters["hevc"] = choice.codec == CaptureCodec::hevc ? 1 : 0;
}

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
        measureTake(state, *screen, resolved, fps, seconds, folder, hevc);
    }
    std::filesystem::remove_all(folder);
    sched_setaffinity(0, sizeof previous, &previous);
}

// What writing a take in short fragments costs: 20 s of a 1280 × 720 picture that changes
// every frame, written as fast as the encoder takes it, with fragments of the given length in
// milliseconds (0: one unfragmented file). Reports encoding speed, CPU seconds per recorded
// second and the bytes the fragments add. No display needed.
void FragmentCost(benchmark::State& state) {
    const int fragmentMs = static_cast<int>(state.range(0));
    constexpr int fps = 30, width = 1280, height = 720, frames = 20 * fps;
    constexpr MediaTime second = nanosPerSecond;
    const auto folder = std::filesystem::temp_directory_path() / ("qm-bench-fragments-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::vector<PixelBuffer> pictures;
    for (int i = 0; i < fps; ++i) {
        PixelBuffer p(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* px = p.bytes.data() + y * p.bytesPerRow + x * 4;
                px[0] = static_cast<std::uint8_t>(x + i * 7);
                px[1] = static_cast<std::uint8_t>(y * 3 + i * 5);
                px[2] = static_cast<std::uint8_t>((x ^ y) + i);
                px[3] = 255;
            }
        pictures.push_back(std::move(p));
    }
    for (auto _ : state) {
        const auto file = folder / "screen.mov";
        std::filesystem::remove(file);
        const double cpuBefore = cpuSeconds();
        const auto started = std::chrono::steady_clock::now();
        TrackWriter writer(file, TrackKind::video(width, height, CaptureCodec::h264, fps, 8'000'000),
                           TrackWriter::Options{"superfast", fragmentMs / 1000.0});
        writer.start();
        for (int i = 0; i < frames; ++i) {
            const MediaTime t = i * second / fps;
            while (!writer.append(CaptureSample::video(std::make_shared<PixelBuffer>(pictures[i % fps])), t))
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        writer.finish();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        state.counters["encode_fps"] = frames / wall;
        state.counters["cpu_s_per_s"] = (cpuSeconds() - cpuBefore) / (frames / static_cast<double>(fps));
        state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
    }
    std::filesystem::remove_all(folder);
}

BENCHMARK(FragmentCost)->ArgName("fragment_ms")->Arg(0)->Arg(500)->Arg(2000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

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

// The same through the screen-cast portal on a Wayland desktop, while a Wayland client
// (capture_wayland_painter, beside this program) repaints the whole screen 30 times a second.
// The compositor paces the stream: frames come only when the screen changed, at most about 30
// a second at 1280 × 720 on a software renderer.
//
//   scripts/with-wayland.sh -- build/bin/bench_capture --benchmark_filter=PortalScreenTake
void PortalScreenTake(benchmark::State& state) {
    const int fps = static_cast<int>(state.range(0));
    const double seconds = 10;
    static std::string token = std::getenv("QM_PORTAL_RESTORE_TOKEN") ? std::getenv("QM_PORTAL_RESTORE_TOKEN") : "";
    if (token.empty()) {
        state.SkipWithError("needs a Wayland desktop with a restore token: run under scripts/with-wayland.sh");
        return;
    }
    const auto folder = std::filesystem::temp_directory_path() / ("qm-bench-capture-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path painterPath = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "capture_wayland_painter";
    for (auto _ : state) {
        const pid_t painter = fork();
        if (painter == 0) {
            setenv("QT_QPA_PLATFORM", "wayland", 1);
            execl(painterPath.c_str(), painterPath.c_str(), (folder / "painter-ready").c_str(), nullptr);
            _exit(127);
        }
        for (int i = 0; i < 600 && !std::filesystem::exists(folder / "painter-ready"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        PortalOptions options;
        options.restoreToken = [](ScreenShareKind) { return token; };
        options.restoreTokenChanged = [](ScreenShareKind, const std::string& next) {
            if (!next.empty()) token = next;
        };
        options.dialogTimeoutSeconds = 30;
        PortalScreen screen(std::move(options));
        try {
            const ShareableContent content = screen.loadShareableContent();
            const ResolvedTarget resolved = resolveCaptureTarget(content, CaptureTarget::display(PortalScreen::streamDisplayID),
                                                                 false, false, OwnProcess{getpid(), {}});
            measureTake(state, screen, resolved, fps, seconds, folder);
            // Frames the stream sent that a newer one replaced before the capturer took them.
            state.counters["stream_frames"] = static_cast<double>(screen.framesReceived());
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
        kill(painter, SIGTERM);
        waitpid(painter, nullptr, 0);
    }
    std::filesystem::remove_all(folder);
}

BENCHMARK(PortalScreenTake)->ArgNames({"fps"})->Arg(30)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace qm
