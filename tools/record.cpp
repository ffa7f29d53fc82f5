// qm-record --display ID | --window ID | --area X,Y,W,H [--seconds N] [--mic ID]
//           [--system-audio off|all|APP...] [--keys|--shortcuts] [--elements] FOLDER
// Records one take of the X11 screen into a new package in FOLDER, as the application does
// after its countdown, and prints the package's path. One error line and exit status 1 on
// failure; a take that had to stop early (its screen stream ended, the disk filled) is kept, its
// path printed, with the reason and status 1. SIGINT, SIGTERM or SIGHUP ends the take early (it is kept when long enough). A
// take whose package folder is deleted while it records stops with an error.
#include <sys/stat.h>

#include <csignal>
#include <optional>
#include <utility>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include "capture/capture_controller.hpp"
#include "core/model/console_text.hpp"
#include "export/termination_signals.hpp"

namespace {

volatile std::sig_atomic_t interrupted = 0;
void onSignal(int) { interrupted = 1; }

// The device and inode of a folder, or none when nothing is there: a folder deleted (and
// perhaps made again) while a take writes into it no longer matches.
std::optional<std::pair<dev_t, ino_t>> folderIdentity(const std::filesystem::path& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return std::make_pair(st.st_dev, st.st_ino);
}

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

    // A library that fails by crashing or by waiting for a thread it could not start (both
    // happen when memory runs out) still ends with one line and status 1.
    qm::TerminationSignals::reportFaults("qm-record: the program stopped on a fault or could not start a thread, which "
                                         "happens when memory runs out; what was recorded stays readable.", 2);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGHUP, onSignal);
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
        controller->onWarning = [](const std::string& text) { printConsoleLine("warning: ", text, stderr); };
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
        // The package exists from start() on: a folder missing from then on was deleted.
        const std::filesystem::path packageFolder = controller->package().url;
        const auto identity = folderIdentity(packageFolder);
        controller->begin();
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        auto nextCheck = std::chrono::steady_clock::now();
        bool folderGone = false;
        while (!interrupted && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (std::chrono::steady_clock::now() < nextCheck) continue;
            nextCheck = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
            if ((folderGone = folderIdentity(packageFolder) != identity)) break;
        }
        if (folderGone || !identity || folderIdentity(packageFolder) != identity) {
            controller->cancel();
            printConsoleLine("qm-record: ",
                             "the take's folder " + packageFolder.string() +
                                 " was deleted or replaced while recording, so the take stopped and nothing was kept.",
                             stderr);
            return 1;
        }
        const auto package = controller->stop();
        if (package && folderIdentity(package->url) != identity) {
            printConsoleLine("qm-record: ", "the take's folder " + package->url.string() + " was deleted while the take finished.",
                             stderr);
            return 1;
        }
        if (auto failure = controller->screenFailure()) {
            printConsoleLine("qm-record: ",
                             "the screen recording failed: " + *failure + " (kept in " + controller->package().url.string() + ")",
                             stderr);
            return 1;
        }
        if (!package) {
            std::fprintf(stderr, "qm-record: the take was too short to keep and went to the Trash.\n");
            return 1;
        }
        printConsoleLine("", package->url.string());
        // A take that had to stop early (its screen stream ended, the disk filled) is kept, but
        // it is not the take asked for.
        if (!mustFinish.empty()) {
            printConsoleLine("qm-record: ", mustFinish, stderr);
            return 1;
        }
        return 0;
    } catch (const std::exception& error) {
        printConsoleLine("qm-record: ", error.what(), stderr);
        return 1;
    }
}
