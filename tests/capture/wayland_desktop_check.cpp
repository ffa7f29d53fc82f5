// The Wayland desktop as its users meet it, on a headless GNOME desktop (scripts/with-wayland.sh):
// the overlays' picture of the screen, the remembered choice of what to share (one per kind of
// source, a malformed one forgotten), and takes whose screen sharing goes away under them, which
// stop with a sentence and a failure instead of freezing; under XWayland, the program's own
// recording controls left out of its takes. Each check that leaves the desktop's
// screen sharing broken runs in a desktop of its own (see CMakeLists.txt).
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "capture/capture_controller.hpp"
#include "capture/screen_still.hpp"
#include "capture_test_support.hpp"
#include "core/capture/capture_error.hpp"
#include "core/package/file_io.hpp"
#include "platform/capture/portal_screen.hpp"
#include "support/scratch_folder.hpp"
#include "support/test_settings.hpp"
#include "wayland_test_support.hpp"

namespace qm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::binDir;
using testing::Child;
using testing::waitUntil;

std::string seededToken() {
    const char* token = std::getenv("QM_PORTAL_RESTORE_TOKEN");
    return token ? token : "";
}

// The process that owns a name on the session bus.
pid_t busNameOwner(const char* name) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return -1;
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                                  g_variant_new("(s)", name), G_VARIANT_TYPE("(u)"),
                                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    g_object_unref(bus);
    if (!reply) return -1;
    guint32 pid = 0;
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
    return static_cast<pid_t>(pid);
}

// The PipeWire daemon of this desktop: the peer of its socket (other desktops on the machine
// have daemons of their own).
pid_t pipeWireDaemon() {
    const char* runtime = std::getenv("PIPEWIRE_RUNTIME_DIR");
    if (!runtime) return -1;
    const std::string path = std::string(runtime) + "/pipewire-0";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    pid_t pid = -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0) pid = peer.pid;
    }
    ::close(fd);
    return pid;
}

// A settings store of restore tokens, one per kind, that notes which kinds a take asked for.
struct TokenStore {
    std::map<ScreenShareKind, std::string> tokens;
    std::set<ScreenShareKind> asked;
    std::vector<std::pair<ScreenShareKind, std::string>> changes;

    TakeSettings settings(const fs::path& folder) {
        TakeSettings s;
        s.finalize = test::takeSettings().finalize;
        s.projectsFolder = [folder] { return folder.string(); };
        s.setActiveRecordingPath = [](const std::optional<std::string>&) {};
        s.screenCastRestoreToken = [this](ScreenShareKind kind) {
            asked.insert(kind);
            return tokens[kind];
        };
        s.setScreenCastRestoreToken = [this](ScreenShareKind kind, const std::string& token) {
            tokens[kind] = token;
            changes.emplace_back(kind, token);
        };
        return s;
    }
};

// A take through the portal with the store's tokens; its start may throw.
std::unique_ptr<CaptureController> startTake(const CaptureTarget& target, const fs::path& folder, TokenStore& store,
                                             PortalOptions options = {}) {
    CaptureRequest request;
    request.target = target;
    request.frameRate = 30;
    CaptureEnvironment env = CaptureEnvironment::portal(store.settings(folder), std::move(options));
    auto controller = std::make_unique<CaptureController>(request, nullptr, nullptr, env);
    try {
        controller->start();
    } catch (...) {
        controller->cancel();
        throw;
    }
    return controller;
}

// The settings file the program reads, naming the projects folder and the screen's token.
void writeProgramSettings(const fs::path& projects, const std::string& token) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr);
    const fs::path settings = fs::path(config) / "quillmere" / "settings.json";
    fs::create_directories(settings.parent_path());
    std::ofstream(settings) << "{\"projectsFolder\": \"" << projects.string() << "\", \"screenCastRestoreToken\": \""
                            << token << "\"}\n";
}

// B, G, R of the tile centres (the painting client's 16 × 9 tiles) of a BGRA picture.
std::vector<std::array<int, 3>> tileCentres(const PixelBuffer& picture) {
    std::vector<std::array<int, 3>> centres;
    for (int ty = 0; ty < 9; ++ty)
        for (int tx = 0; tx < 16; ++tx) {
            const std::uint8_t* p =
                picture.pixel((2 * tx + 1) * picture.width / 32, (2 * ty + 1) * picture.height / 18);
            centres.push_back({p[0], p[1], p[2]});
        }
    return centres;
}

// Writes a BGRA picture as a PNG into the test output, to be looked at.
void savePicture(const PixelBuffer& picture, const std::string& name) {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* p = picture.pixel(x, y);
            rgba.insert(rgba.end(), {p[2], p[1], p[0], 255});
        }
    fs::create_directories(QM_TEST_OUTPUT_DIR);
    writeRGBAPNG((fs::path(QM_TEST_OUTPUT_DIR) / name).string(), picture.width, picture.height, rgba);
}

TEST(WaylandDesktop, TheAreaOverlaysStillIsTheSharedScreenAsTheTakeSeesIt) {
    ASSERT_FALSE(seededToken().empty()) << "run under scripts/with-wayland.sh";
    testing::ScratchFolder scratch;
    const fs::path ready = scratch.path() / "painter-ready";
    Child painter({binDir() + "/capture_wayland_painter", ready.string(), "--still"}, {"QT_QPA_PLATFORM=wayland"});
    ASSERT_TRUE(waitUntil([&] { return fs::exists(ready); })) << "the painting client did not show";

    TokenStore store;
    store.tokens[ScreenShareKind::screen] = seededToken();
    const auto still = sharedScreenStill(store.settings(scratch.path()), 20s);
    ASSERT_TRUE(still) << "the shared screen sent no picture";
    EXPECT_EQ(still->width, 1280);
    EXPECT_EQ(still->height, 720);
    // The screen that was shared is remembered for the take; the desktop asked nothing.
    ASSERT_FALSE(store.tokens[ScreenShareKind::screen].empty());
    EXPECT_EQ(store.asked, (std::set<ScreenShareKind>{ScreenShareKind::screen}));

    // The take that follows restores the same screen, and its first frame is the still.
    auto take = startTake(CaptureTarget::display(PortalScreen::streamDisplayID), scratch.path(), store);
    take->begin();
    ASSERT_TRUE(waitUntil([&] { return take->clock().elapsed() >= 1.0; }));
    const auto kept = take->stop();
    ASSERT_TRUE(kept);
    const auto frame = testing::firstFrame(kept->recordingURL() / "screen.mov");
    ASSERT_TRUE(frame && frame->pixels);
    const auto seen = tileCentres(*still), recorded = tileCentres(*frame->pixels);
    std::set<std::array<int, 3>> colours(seen.begin(), seen.end());
    EXPECT_GT(colours.size(), 20u) << "the still is the painted tiles, not black";
    for (std::size_t i = 0; i < seen.size(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(seen[i][c], recorded[i][c], 12) << "tile " << i << ", channel " << c;

    savePicture(*still, "wayland-overlay-still.png");
    savePicture(*frame->pixels, "wayland-take-first-frame.png");
}

// Leaves the desktop's dialog shown and dismissed: its own desktop.
TEST(WaylandDesktop, AWindowTakeAfterADisplayTakeNeverRestoresTheDisplaysToken) {
    ASSERT_FALSE(seededToken().empty()) << "run under scripts/with-wayland.sh";
    testing::ScratchFolder scratch;
    TokenStore store;
    store.tokens[ScreenShareKind::screen] = seededToken();
    {
        auto display = startTake(CaptureTarget::display(PortalScreen::streamDisplayID), scratch.path(), store);
        display->begin();
        ASSERT_TRUE(waitUntil([&] { return display->clock().elapsed() >= 0.6; }));
        ASSERT_TRUE(display->stop());
    }
    const std::string screenToken = store.tokens[ScreenShareKind::screen];
    ASSERT_FALSE(screenToken.empty()) << "the display take left a token for the next one";

    // A window take asks the desktop for a window; the screen's token is never offered, so the
    // dialog comes up (nobody answers it here) instead of the screen being recorded.
    store.asked.clear();
    store.changes.clear();
    PortalOptions options;
    options.dialogTimeoutSeconds = 3;
    const auto started = std::chrono::steady_clock::now();
    try {
        auto window = startTake(CaptureTarget::window(PortalScreen::streamWindowID), scratch.path(), store, options);
        window->cancel();
        FAIL() << "a window take recorded without the desktop asking which window";
    } catch (const CaptureError& error) {
        EXPECT_STREQ(error.what(), "No screen or window was chosen to share.");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
    EXPECT_EQ(store.asked, (std::set<ScreenShareKind>{ScreenShareKind::window}));
    EXPECT_TRUE(store.changes.empty());
    EXPECT_EQ(store.tokens[ScreenShareKind::screen], screenToken) << "the display's choice is kept for display takes";
}

// Leaves the desktop's dialog shown and dismissed: its own desktop.
TEST(WaylandDesktop, AMalformedTokenIsForgottenAndTheDesktopAsksOnce) {
    testing::ScratchFolder scratch;
    TokenStore store;
    store.tokens[ScreenShareKind::screen] = "not-a-token";
    PortalOptions options;
    options.dialogTimeoutSeconds = 3;
    try {
        auto take = startTake(CaptureTarget::display(PortalScreen::streamDisplayID), scratch.path(), store, options);
        take->cancel();
        FAIL() << "the take started although nobody chose a screen";
    } catch (const CaptureError& error) {
        // The dialog came instead of the portal's refusal of the token.
        EXPECT_STREQ(error.what(), "No screen or window was chosen to share.");
    }
    EXPECT_TRUE(store.tokens[ScreenShareKind::screen].empty()) << "the malformed token is forgotten";
    ASSERT_FALSE(store.changes.empty());
    EXPECT_EQ(store.changes.front(), std::make_pair(ScreenShareKind::screen, std::string()));
}

// Kills the desktop's portal backend: its own desktop.
TEST(WaylandDesktop, KillingThePortalBackendEndsTheTakeWithTheSentenceAndAFailure) {
    ASSERT_FALSE(seededToken().empty()) << "run under scripts/with-wayland.sh";
    testing::ScratchFolder scratch;
    const fs::path ready = scratch.path() / "painter-ready";
    Child painter({binDir() + "/capture_wayland_painter", ready.string()}, {"QT_QPA_PLATFORM=wayland"});
    ASSERT_TRUE(waitUntil([&] { return fs::exists(ready); })) << "the painting client did not show";
    const fs::path projects = scratch.path() / "projects";
    fs::create_directories(projects);
    writeProgramSettings(projects, seededToken());
    const pid_t backend = busNameOwner("org.freedesktop.impl.portal.desktop.gnome");
    ASSERT_GT(backend, 0);

    const fs::path output = scratch.path() / "qm-record.txt";
    Child record({binDir() + "/qm-record", "--display", "1", "--seconds", "8", projects.string()}, {}, output.string());
    // Once 3 s of the take are on disk (the track is readable while it is written), the backend
    // goes.
    const auto recorded = [&] {
        for (const auto& entry : fs::directory_iterator(projects))
            if (testing::readableSeconds(ProjectPackage{entry.path()}.recordingURL() / "screen.mov") >= 3.0) return true;
        return false;
    };
    ASSERT_TRUE(waitUntil(recorded, 60s));
    ASSERT_EQ(::kill(backend, SIGKILL), 0);
    ASSERT_TRUE(waitUntil([] { return busNameOwner("org.freedesktop.impl.portal.desktop.gnome") <= 0; }));
    const auto status = record.exitStatus(30s);
    ASSERT_TRUE(status) << "qm-record did not end after its screen sharing went away";
    const std::string said = readWholeFile(output);
    EXPECT_EQ(*status, 1) << said;
    EXPECT_NE(said.find("Screen sharing stopped"), std::string::npos) << said;
    EXPECT_EQ(said.find(".."), std::string::npos) << said;

    // What was recorded until then is kept, and nothing after the loss stands in for the stream.
    std::vector<fs::path> packages;
    for (const auto& entry : fs::directory_iterator(projects)) packages.push_back(entry.path());
    ASSERT_EQ(packages.size(), 1u);
    const ProjectPackage kept{packages.front()};
    const RecordingManifest manifest = kept.loadManifest();
    EXPECT_EQ(manifest.state, RecordingManifest::State::finished);
    // The backend went once 3 s were on disk: the take ended with its stream, not at its planned
    // 8 s with repeats of the last picture standing in for the stream.
    EXPECT_GE(manifest.duration, 3.0);
    EXPECT_LT(manifest.duration, 5.0) << "the take went on after its stream had gone";
    const std::vector<double> times = testing::readableFrameTimes(kept.recordingURL() / "screen.mov");
    ASSERT_GE(times.size(), 3u);
    EXPECT_NEAR(times.back(), manifest.duration, 0.5);
}

// Kills PipeWire: its own desktop.
TEST(WaylandDesktop, WithPipeWireGoneATakeStopsWithTheSentenceAndAStartFailsWithinSeconds) {
    ASSERT_FALSE(seededToken().empty()) << "run under scripts/with-wayland.sh";
    testing::ScratchFolder scratch;
    const fs::path ready = scratch.path() / "painter-ready";
    Child painter({binDir() + "/capture_wayland_painter", ready.string()}, {"QT_QPA_PLATFORM=wayland"});
    ASSERT_TRUE(waitUntil([&] { return fs::exists(ready); })) << "the painting client did not show";
    TokenStore store;
    store.tokens[ScreenShareKind::screen] = seededToken();
    auto take = startTake(CaptureTarget::display(PortalScreen::streamDisplayID), scratch.path(), store);
    std::optional<std::string> mustFinish;
    std::mutex lock;
    take->onMustFinish = [&](const std::string& text) {
        std::lock_guard guard(lock);
        mustFinish = text;
    };
    take->begin();
    ASSERT_TRUE(waitUntil([&] { return take->clock().elapsed() >= 1.5; }));
    const pid_t pipeWire = pipeWireDaemon();
    ASSERT_GT(pipeWire, 0);
    ASSERT_EQ(::kill(pipeWire, SIGKILL), 0);
    ASSERT_TRUE(waitUntil(
        [&] {
            std::lock_guard guard(lock);
            return mustFinish.has_value();
        },
        20s))
        << "the take went on without its stream";
    EXPECT_EQ(*mustFinish,
              "Screen sharing stopped because PipeWire, which carries the shared picture, went away, so recording "
              "stopped. What was recorded until then is kept.");
    EXPECT_TRUE(take->streamLost());
    const auto kept = take->stop();
    ASSERT_TRUE(kept) << "what was recorded is kept";
    EXPECT_LT(kept->loadManifest().duration, 6.0);

    // A start now fails at once with the reason, from the program and from qm-record alike.
    const fs::path projects = scratch.path() / "projects";
    fs::create_directories(projects);
    writeProgramSettings(projects, store.tokens[ScreenShareKind::screen]);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{binDir() + "/quillmere", "--auto-record", "10"},
          std::vector<std::string>{binDir() + "/qm-record", "--display", "1", "--seconds", "5", projects.string()}}) {
        const fs::path output = scratch.path() / "start.txt";
        const auto started = std::chrono::steady_clock::now();
        Child run(command, {"QT_QPA_PLATFORM=offscreen"}, output.string());
        const auto status = run.exitStatus(60s);
        ASSERT_TRUE(status) << command.front() << " still waits";
        EXPECT_LT(std::chrono::steady_clock::now() - started, 15s) << command.front();
        const std::string said = readWholeFile(output);
        EXPECT_NE(*status, 0) << said;
        EXPECT_NE(said.find("PipeWire"), std::string::npos) << command.front() << ": " << said;
    }
}

// Needs XWayland beside the desktop (scripts/with-wayland.sh --xwayland).
TEST(WaylandDesktop, ForcedX11CaptureOnXWaylandRefusesWithASentence) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under scripts/with-wayland.sh --xwayland";
    testing::ScratchFolder scratch;
    const fs::path projects = scratch.path() / "projects";
    fs::create_directories(projects);
    const fs::path output = scratch.path() / "qm-record.txt";
    Child record({binDir() + "/qm-record", "--display", "1", "--seconds", "2", projects.string()}, {"QM_CAPTURE=x11"},
                 output.string());
    const auto status = record.exitStatus(60s);
    ASSERT_TRUE(status);
    const std::string said = readWholeFile(output);
    EXPECT_EQ(*status, 1) << said;
    EXPECT_NE(said.find(xwaylandCaptureSentence), std::string::npos) << said;
    EXPECT_TRUE(fs::is_empty(projects)) << "no black take is kept";
}

// The program's windows run through XWayland, where it knows their places: a take started
// from the picker with its hot key, through the countdown, has neither the countdown nor the
// recording controls in any frame. The painting client keeps its top row of tiles changing (so
// that frames keep coming) and the rest still, which is then all the frames may show there.
// Needs XWayland beside the desktop (scripts/with-wayland.sh --xwayland).
TEST(WaylandDesktop, UnderXWaylandTheRecordingControlsAreInNoFrameOfADisplayTake) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under scripts/with-wayland.sh --xwayland";
    ASSERT_FALSE(seededToken().empty()) << "run under scripts/with-wayland.sh";
    testing::ScratchFolder scratch;
    const fs::path ready = scratch.path() / "painter-ready";
    Child painter({binDir() + "/capture_wayland_painter", ready.string(), "--still-below"}, {"QT_QPA_PLATFORM=wayland"});
    ASSERT_TRUE(waitUntil([&] { return fs::exists(ready); })) << "the painting client did not show";
    TokenStore store;
    store.tokens[ScreenShareKind::screen] = seededToken();
    const auto screen = sharedScreenStill(store.settings(scratch.path()), 20s);
    ASSERT_TRUE(screen) << "the shared screen sent no picture";

    const fs::path projects = scratch.path() / "projects";
    fs::create_directories(projects);
    writeProgramSettings(projects, store.tokens[ScreenShareKind::screen]);
    const fs::path output = scratch.path() / "quillmere.txt";
    const auto movie = [&]() -> std::optional<fs::path> {
        for (const auto& entry : fs::directory_iterator(projects))
            return ProjectPackage{entry.path()}.recordingURL() / "screen.mov";
        return std::nullopt;
    };
    {
        Child program({binDir() + "/quillmere", "--show-picker"}, {"QT_QPA_PLATFORM=xcb"}, output.string());
        // The overlay and the bar over it, as the user sees them before pressing the hot key.
        std::string shown;
        ASSERT_TRUE(waitUntil([&] {
            shown.clear();
            return testing::runCommand("xdotool search --onlyvisible --class quillmere 2>/dev/null", shown) == 0 &&
                   std::count(shown.begin(), shown.end(), '\n') >= 2;
        })) << "the picker did not show: " << readWholeFile(output);
        std::string ignored;
        ASSERT_EQ(testing::runCommand("xdotool key ctrl+super+r", ignored), 0);
        // Through the three-second countdown into the take, until two seconds are on disk.
        ASSERT_TRUE(waitUntil([&] { return movie() && testing::readableSeconds(*movie()) >= 2.0; }, 90s))
            << readWholeFile(output);
    }  // ended: the program finishes the take and quits
    ASSERT_TRUE(movie());

    // Each frame below the top row of tiles (and the window's title bar) against the screen as
    // the painting client shows it: what differs by more than coding noise, in blocks of 8 × 8 pixels (the controls would
    // fill some hundred).
    VideoReader reader(*movie());
    int index = 0, worstBlocks = 0;
    std::shared_ptr<const PixelBuffer> worst;
    while (auto frame = reader.nextFrame()) {
        const PixelBuffer& p = *frame->pixels;
        ASSERT_EQ(p.width, screen->width);
        ASSERT_EQ(p.height, screen->height);
        int blocks = 0;
        for (int by = (2 * p.height / 9 + 7) / 8 * 8; by + 8 <= p.height; by += 8)
            for (int bx = 0; bx + 8 <= p.width; bx += 8) {
                int difference = 0;
                for (int y = by; y < by + 8; ++y)
                    for (int x = bx; x < bx + 8; ++x)
                        for (int c = 0; c < 3; ++c) difference += std::abs(p.pixel(x, y)[c] - screen->pixel(x, y)[c]);
                blocks += difference / (8 * 8 * 3) > 24;
            }
        if (blocks >= worstBlocks) {
            worstBlocks = blocks;
            worst = frame->pixels;
        }
        EXPECT_LE(blocks, 4) << "frame " << index << " at " << frame->time << " s shows something the screen does not";
        ++index;
    }
    EXPECT_GT(index, 20) << "a take of two seconds and more of a changing screen";
    ASSERT_TRUE(worst);
    savePicture(*worst, "xwayland-take-frame.png");
}

}  // namespace
}  // namespace qm
