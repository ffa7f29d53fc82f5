// qm-record --display ID | --window ID | --area X,Y,W,H [--seconds N] [--mic ID]
//           [--system-audio off|all|APP...] [--keys|--shortcuts] [--elements] FOLDER
// Records one take of the X11 screen into a new package in FOLDER, as the application does
// after its countdown, and prints the package's path. One error line and exit status 1 on
// failure. SIGINT or SIGTERM ends the take early (it is kept when long enough).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "capture/capture_controller.hpp"

namespace {

volatile std::sig_atomic_t interrupted = 0;
void onSignal(int) { interrupted = 1; }

int usage() {
    std::fprintf(stderr,
                 "usage: qm-record --display ID | --window ID | --area X,Y,W,H [--seconds N] [--mic ID]\n"
                 "                 [--system-audio off|all|APP...] [--keys|--shortcuts] [--elements] FOLDER\n");
    return 2;
}

std::optional<std::uint32_t> number(const char* text) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 0);
    if (!*text || *end || errno || value > UINT32_MAX) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace qm;
    CaptureRequest request;
    request.frameRate = 30;
    double seconds = 3;
    bool haveTarget = false;
    std::string folder;
    std::optional<std::uint32_t> areaDisplay;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--display") {
            const char* v = next();
            auto id = v ? number(v) : std::nullopt;
            if (!id) return usage();
            request.target = CaptureTarget::display(*id);
            haveTarget = true;
        } else if (arg == "--window") {
            const char* v = next();
            auto id = v ? number(v) : std::nullopt;
            if (!id) return usage();
            request.target = CaptureTarget::window(*id);
            haveTarget = true;
        } else if (arg == "--area") {
            const char* v = next();
            double x, y, w, h;
            char tail;
            if (!v || std::sscanf(v, "%lf,%lf,%lf,%lf%c", &x, &y, &w, &h, &tail) != 4 || w <= 0 || h <= 0) return usage();
            request.target = CaptureTarget::area(0, Rect2{x, y, w, h});
            haveTarget = true;
        } else if (arg == "--seconds") {
            const char* v = next();
            char* end = nullptr;
            seconds = v ? std::strtod(v, &end) : -1;
            if (!v || *end || !(seconds > 0)) return usage();
        } else if (arg == "--mic") {
            const char* v = next();
            if (!v) return usage();
            request.micID = v;
        } else if (arg == "--system-audio") {
            const char* v = next();
            if (!v) return usage();
            const std::string mode = v;
            if (mode == "off") {
                request.systemAudio = SystemAudioChoice::off();
            } else if (mode == "all") {
                request.systemAudio = SystemAudioChoice::allApps();
            } else {
                std::set<std::string> apps{mode};
                while (i + 1 < argc && argv[i + 1][0] != '-' && i + 2 < argc) apps.insert(argv[++i]);
                request.systemAudio = SystemAudioChoice::ofApps(apps);
            }
        } else if (arg == "--keys") {
            request.captureKeystrokes = true;
            request.logOnlyShortcuts = false;
        } else if (arg == "--shortcuts") {
            request.captureKeystrokes = true;
            request.logOnlyShortcuts = true;
        } else if (arg == "--elements") {
            request.captureElements = true;
        } else if (!arg.empty() && arg[0] == '-') {
            return usage();
        } else if (folder.empty()) {
            folder = arg;
        } else {
            return usage();
        }
    }
    if (!haveTarget || folder.empty()) return usage();
    (void)areaDisplay;

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    try {
        CaptureEnvironment env = CaptureEnvironment::standard();
        // The package goes into FOLDER; the shared settings give the rest.
        env.settings.projectsFolder = [folder] { return folder; };
        if (request.micID || request.systemAudio.kind != SystemAudioChoice::Kind::off) {
            env.sound = connectSoundServer();
            if (!env.sound) throw std::runtime_error("The sound server is not running.");
        }
        std::shared_ptr<MicSession> mic = env.sound ? std::make_shared<MicSession>(env.sound) : nullptr;
        auto controller = std::make_unique<CaptureController>(request, mic, nullptr, env);
        std::string mustFinish;
        controller->onWarning = [](const std::string& text) { std::fprintf(stderr, "warning: %s\n", text.c_str()); };
        controller->onMustFinish = [&mustFinish](const std::string& text) {
            mustFinish = text;
            interrupted = 1;
        };
        try {
            controller->start();
        } catch (...) {
            controller->cancel();
            throw;
        }
        controller->begin();
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!interrupted && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto package = controller->stop();
        if (auto failure = controller->screenFailure()) {
            std::fprintf(stderr, "qm-record: the screen recording failed: %s (kept in %s)\n", failure->c_str(),
                         controller->package().url.c_str());
            return 1;
        }
        if (!package) {
            std::fprintf(stderr, "qm-record: the take was too short to keep and went to the Trash.\n");
            return 1;
        }
        if (!mustFinish.empty()) std::fprintf(stderr, "qm-record: %s\n", mustFinish.c_str());
        std::printf("%s\n", package->url.c_str());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "qm-record: %s\n", error.what());
        return 1;
    }
}
