// qm-record --display ID | --window ID | --area X,Y,W,H [--seconds N] [--mic ID]
//           [--system-audio off|all|APP]... [--keys|--shortcuts] [--elements] FOLDER
// Records one take of the X11 screen into a new package in the existing FOLDER, as the application does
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
#include "cli/programs.hpp"
#include "core/model/console_text.hpp"
#include "core/settings/settings_stores.hpp"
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

}  // namespace

int main(int argc, char** argv) {
    using namespace qm;
    const cli::Outcome read = cli::read(cli::recordProgram(), argc, argv);
    if (read.reply) {
        std::fputs(read.reply->text.c_str(), read.reply->toStandardError ? stderr : stdout);
        return read.reply->status;
    }
    // The reader accepted every value's form; what remains is how they go together.
    const cli::CommandLine& line = *read.line;
    const auto usageError = [](const std::string& what) {
        std::fputs(cli::usageError(cli::recordProgram(), what).text.c_str(), stderr);
        return 2;
    };
    const int targets = int(line.has("display")) + int(line.has("window")) + int(line.has("area"));
    if (targets != 1) return usageError("give one of --display, --window or --area");
    if (line.has("keys") && line.has("shortcuts")) return usageError("--keys and --shortcuts exclude each other");
    CaptureRequest request;
    request.frameRate = 30;
    const auto id = [&](const char* name) { return static_cast<std::uint32_t>(std::stoull(*line.value(name))); };
    if (line.has("display")) request.target = CaptureTarget::display(id("display"));
    if (line.has("window")) request.target = CaptureTarget::window(id("window"));
    if (const auto area = line.value("area")) {
        double x = 0, y = 0, w = 0, h = 0;
        std::sscanf(area->c_str(), "%lf,%lf,%lf,%lf", &x, &y, &w, &h);
        request.target = CaptureTarget::area(0, Rect2{x, y, w, h});
    }
    const double seconds = line.has("seconds") ? std::strtod(line.value("seconds")->c_str(), nullptr) : 3;
    if (const auto mic = line.value("mic")) request.micID = *mic;
    if (const std::vector<std::string> apps = line.values("system-audio"); !apps.empty()) {
        const bool whole = apps.front() == "off" || apps.front() == "all";
        if (whole && apps.size() > 1) return usageError("--system-audio " + apps.front() + " is given alone");
        if (apps.front() == "off") request.systemAudio = SystemAudioChoice::off();
        else if (apps.front() == "all") request.systemAudio = SystemAudioChoice::allApps();
        else {
            for (const std::string& app : apps)
                if (app == "off" || app == "all") return usageError("--system-audio " + app + " is given alone");
            request.systemAudio = SystemAudioChoice::ofApps(std::set<std::string>(apps.begin(), apps.end()));
        }
    }
    if (line.has("keys") || line.has("shortcuts")) {
        request.captureKeystrokes = true;
        request.logOnlyShortcuts = line.has("shortcuts");
    }
    request.captureElements = line.has("elements");
    const std::string folder = line.arguments().front();
    // The package goes into FOLDER as it is: a folder that is not there is not made.
    if (!folderIdentity(folder)) {
        printConsoleLine("qm-record: ", "the folder " + folder + " does not exist (or is not a folder).", stderr);
        return 1;
    }

    // A library that fails by crashing or by waiting for a thread it could not start (both
    // happen when memory runs out) still ends with one line and status 1.
    qm::TerminationSignals::reportFaults("qm-record: the program stopped on a fault or could not start a thread, which "
                                         "happens when memory runs out; what was recorded stays readable.", 2);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGHUP, onSignal);
    try {
        // The package goes into FOLDER; the user's settings give the rest.
        static SettingsStores stores(SettingsPaths::fromEnvironment());
        CaptureEnvironment env =
            CaptureEnvironment::standard(TakeSettings::over(stores.settings, &stores.presets, &stores.brandKits));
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
