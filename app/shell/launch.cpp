#include "app/shell/launch.hpp"

#include <QApplication>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/shell/console_line.hpp"
#include "app/shell/launch_switches.hpp"
#include "app/shell/single_instance.hpp"
#include "core/package/project_package.hpp"
#include "core/settings/legacy_migration.hpp"
#include "platform/input/hotkey_grabber.hpp"

namespace qm {

namespace {

constexpr const char* usage =
    "usage: quillmere --export PACKAGE OUTPUT\n"
    "Exports a project package to an MP4 video, or to a GIF when OUTPUT ends in .gif.\n";

// Whether the screen can be recorded in this session: an X display answers.
bool screenCaptureAccess() { return makeX11HotkeyGrabber()->available(); }

// Without a display the program draws offscreen.
void chooseOffscreenWithoutDisplay() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

int runAutoRecord(const AutoRecordRequest& request) {
    if (!isUsableAutoRecordWait(request.seconds)) {
        printConsoleLine("AUTO_RECORD_ERROR: ", "The number of seconds must be a finite number of at least 0.");
        return 1;
    }
    if (!screenCaptureAccess()) {
        printConsoleLine("AUTO_RECORD_ERROR: ", "Screen Recording not granted");
        return 1;
    }
    printConsoleLine("AUTO_RECORD_ERROR: ", "Recording is not available yet.");
    return 1;
}

}  // namespace

bool isUsableAutoRecordWait(double seconds) { return std::isfinite(seconds) && seconds >= 0 && seconds <= 1.8e10; }

std::vector<std::string> projectPathsToOpen(const std::vector<std::string>& arguments,
                                            const std::optional<LaunchMode>& mode) {
    std::vector<std::string> paths;
    const auto add = [&](const std::string& path) {
        if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
    };
    if (mode) {
        if (const auto* open = std::get_if<OpenModeRequest>(&*mode)) add(open->package.string());
    }
    const std::string extension = "." + std::string(ProjectPackage::fileExtension);
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::filesystem::path path(arguments[i]);
        // A package's path may end in a slash; its folder's name carries the extension.
        const std::filesystem::path folder = path.has_filename() ? path : path.parent_path();
        if (arguments[i].rfind("--", 0) != 0 && folder.extension() == extension) add(arguments[i]);
    }
    return paths;
}

int runLaunchSequence(int& argc, char** argv, const std::vector<std::string>& arguments,
                      const std::optional<LaunchMode>& mode) {
    LaunchSwitches::setProcessArguments(arguments);
    if (mode) {
        if (const auto* autoRecord = std::get_if<AutoRecordRequest>(&*mode)) return runAutoRecord(*autoRecord);
        // The automation modes that come later say so in one line and fail.
        const bool interactive = std::holds_alternative<ShowPickerModeRequest>(*mode) ||
                                 std::holds_alternative<DemoModeRequest>(*mode) ||
                                 std::holds_alternative<OpenModeRequest>(*mode);
        if (!interactive) {
            printConsoleLine("MODE_UNAVAILABLE: ", launchModeOption(*mode) + " is not available yet.");
            return 1;
        }
    }

    chooseOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    // One program per session: a second launch hands its projects to the first and ends.
    SingleInstance instance(SingleInstance::defaultSocketPath());
    if (!instance.claim()) {
        QStringList paths;
        for (const std::string& path : projectPathsToOpen(arguments, mode)) paths.push_back(QString::fromStdString(path));
        if (SingleInstance::handOver(SingleInstance::defaultSocketPath(), paths)) return 0;
        std::fprintf(stderr, "quillmere: the running Quillmere did not answer.\n");
        return 1;
    }
    migrateLegacyFolders();

    if (mode) {
        std::fprintf(stderr, "quillmere: %s is not available yet.\n", launchModeOption(*mode).c_str());
        return 1;
    }
    if (!projectPathsToOpen(arguments, mode).empty()) {
        std::fprintf(stderr, "quillmere: opening projects is not available yet.\n");
        return 1;
    }
    std::fputs(usage, stderr);
    return 2;
}

}  // namespace qm
