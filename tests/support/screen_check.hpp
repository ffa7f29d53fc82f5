#pragma once
// What the checks on a real X display share: waiting on the event loop, driving the pointer
// and keyboard with xdotool, and screenshots of the whole screen saved to build/screenshots
// (or a temporary folder when run by hand) for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/wait.hpp"

namespace qm::test {

inline std::filesystem::path screenshotFolder() {
    const char* bin = std::getenv("QM_BIN_DIR");
    std::filesystem::path folder = bin ? std::filesystem::path(bin).parent_path() / "screenshots"
                                       : std::filesystem::temp_directory_path() / "qm-screenshots";
    std::filesystem::create_directories(folder);
    return folder;
}

// Pumps events for `ms`: for a person to see a screen settle, never to wait for the program.
inline void pump(int ms) {
    waitFor([] { return false; }, ms);
}

// A person's mouse and keyboard; an X server that stops answering fails the step instead of
// holding the check.
inline void xdotool(const std::string& args) {
    ASSERT_EQ(std::system(("timeout 60 xdotool " + args).c_str()), 0) << args;
}

// The whole screen as it is now.
inline QImage screen() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// The whole screen, also saved as `name` in the screenshot folder.
inline QImage screenshot(const std::string& name) {
    QImage image = screen();
    image.save(QString::fromStdString((screenshotFolder() / name).string()));
    return image;
}

inline QPoint centreOf(const QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); }

// The windows the window manager keeps (_NET_CLIENT_LIST), bottom to top of its stack.
inline std::vector<std::uint32_t> managedWindows() {
    std::vector<std::uint32_t> ids;
    FILE* out = popen("xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null", "r");
    if (!out) return ids;
    std::string text;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, out)) text += buffer;
    pclose(out);
    const std::size_t hash = text.find('#');
    if (hash == std::string::npos) return ids;
    std::size_t at = hash + 1;
    while ((at = text.find("0x", at)) != std::string::npos) {
        std::size_t used = 0;
        ids.push_back(static_cast<std::uint32_t>(std::stoul(text.substr(at), &used, 16)));
        at += used;
    }
    return ids;
}

// Prints the window manager's stack, bottom to top (name, geometry and map state of each
// window it manages), so that a window missing from the screen can be told from one under another.
inline void printWindowStack() {
    std::system("echo '--- windows, bottom to top:'; "
                "for w in $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g'); do "
                "xwininfo -id $w | sed -n 's/^xwininfo: //p; s/^ *-geometry /  /p; s/^ *Map State: /  /p'; done");
}

// A point as xdotool takes it: "x y".
inline std::string at(const QPoint& p) { return std::to_string(p.x()) + " " + std::to_string(p.y()); }

}  // namespace qm::test
