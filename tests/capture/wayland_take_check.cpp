// Whole takes on a headless GNOME Wayland desktop (scripts/with-wayland.sh): the picture comes
// through the screen-cast portal and PipeWire while a Wayland client repaints the screen, the
// pointer is moved through the compositor's remote-desktop interface, and the cursor log and
// cursor images come from the stream's metadata, while a program's tone is recorded through
// PipeWire's PulseAudio server. The take is then exported, and the program itself records a
// take with the restore token the first take left in its settings.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

#include "capture/capture_controller.hpp"
#include "capture_test_support.hpp"
#include "platform/audio/sound_server.hpp"
#include "platform/capture/portal_screen.hpp"
#include "platform/media/media_probe.hpp"

namespace qm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Polls until `done` holds; false after a generous deadline.
template <typename Condition>
bool waitUntil(Condition done, std::chrono::seconds deadline = 60s) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::string binDir() {
    const char* dir = std::getenv("QM_BIN_DIR");
    return dir ? dir : "";
}

// A program running in the background until the object goes.
class Child {
public:
    explicit Child(std::vector<std::string> argv, std::vector<std::string> environment = {}) {
        pid_ = ::fork();
        if (pid_ == 0) {
            for (const std::string& e : environment) ::putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> args;
            for (std::string& a : argv) args.push_back(a.data());
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
    }
    ~Child() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

private:
    pid_t pid_ = -1;
};

// Runs a command to its end: its exit code, its standard output in `output`.
int runCommand(const std::string& command, std::string& output) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The compositor's own remote-desktop session: relative pointer motion and keys, as a person
// at the machine would give them.
class RemoteDesktop {
public:
    RemoteDesktop() {
        bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (!bus_) return;
        if (GVariant* reply = call("/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop", "CreateSession",
                                   nullptr, G_VARIANT_TYPE("(o)"))) {
            const gchar* path = nullptr;
            g_variant_get(reply, "(&o)", &path);
            session_ = path;
            g_variant_unref(reply);
        }
        if (session_.empty()) return;
        started_ = sessionCall("Start", nullptr);
        // The first key after the start is lost: a Shift goes first.
        key(0xffe1, true);
        key(0xffe1, false);
    }
    ~RemoteDesktop() {
        if (started_) sessionCall("Stop", nullptr);
        if (bus_) g_object_unref(bus_);
    }
    bool ready() const { return started_; }
    bool move(double dx, double dy) { return sessionCall("NotifyPointerMotionRelative", g_variant_new("(dd)", dx, dy)); }
    bool key(std::uint32_t keysym, bool down) {
        return sessionCall("NotifyKeyboardKeysym", g_variant_new("(ub)", keysym, down ? TRUE : FALSE));
    }

private:
    GVariant* call(const std::string& path, const char* interface, const char* method, GVariant* args,
                   const GVariantType* reply) {
        return g_dbus_connection_call_sync(bus_, "org.gnome.Mutter.RemoteDesktop", path.c_str(), interface, method, args,
                                           reply, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, nullptr);
    }
    bool sessionCall(const char* method, GVariant* args) {
        GVariant* reply = call(session_, "org.gnome.Mutter.RemoteDesktop.Session", method, args, nullptr);
        if (!reply) return false;
        g_variant_unref(reply);
        return true;
    }

    GDBusConnection* bus_ = nullptr;
    std::string session_;
    bool started_ = false;
};

struct PortalTake {
    std::string restoreToken;  // what the portal handed back for next time
    std::unique_ptr<CaptureController> controller;
    std::unique_ptr<PointerReader> pointer;  // the same stream's pointer, for waiting on it

    std::vector<std::string> warnings;

    PortalTake(const CaptureRequest& request, const fs::path& folder, const std::string& token,
               PortalOptions options = {}) {
        TakeSettings settings;
        settings.projectsFolder = [folder] { return folder.string(); };
        settings.setActiveRecordingPath = [](const std::optional<std::string>&) {};
        settings.screenCastRestoreToken = [token] { return token; };
        settings.setScreenCastRestoreToken = [this](const std::string& next) { restoreToken = next; };
        CaptureEnvironment env = CaptureEnvironment::portal(std::move(settings), std::move(options));
        env.sound = connectSoundServer();
        pointer = env.cursorInputs().pointer;
        controller = std::make_unique<CaptureController>(request, nullptr, nullptr, env);
        controller->onWarning = [this](const std::string& text) { warnings.push_back(text); };
        controller->start();
        controller->begin();
    }
};

TEST(WaylandTake, DisplayTakeThroughThePortalKeepsPictureCursorAndExports) {
    const char* token = std::getenv("QM_PORTAL_RESTORE_TOKEN");
    ASSERT_NE(token, nullptr) << "run under scripts/with-wayland.sh";
    testing::ScratchFolder scratch;
    const fs::path ready = scratch.path() / "painter-ready";
    Child painter({binDir() + "/capture_wayland_painter", ready.string()}, {"QT_QPA_PLATFORM=wayland"});
    ASSERT_TRUE(waitUntil([&] { return fs::exists(ready); })) << "the painting client did not show";
    // A program plays a 440 Hz tone through PipeWire's PulseAudio server.
    const fs::path tone = scratch.path() / "tone.wav";
    ASSERT_EQ(std::system(("sox -q -n -r 48000 -c 2 '" + tone.string() + "' synth 30 sine 440 vol 0.5").c_str()), 0);
    Child player({"/usr/bin/pacat", "--playback", "--file-format=wav", tone.string()});
    RemoteDesktop input;
    ASSERT_TRUE(input.ready());
    // A headless compositor shows a pointer only once it has moved.
    ASSERT_TRUE(input.move(1, 1));

    CaptureRequest request;
    request.target = CaptureTarget::display(PortalScreen::streamDisplayID);
    request.frameRate = 30;
    request.systemAudio.kind = SystemAudioChoice::Kind::allApps;
    PortalTake take(request, scratch.path(), token);
    // The pointer known from the stream, then moved in ten steps of (+20, +10).
    ASSERT_TRUE(waitUntil([&] { return take.pointer->position().has_value(); }));
    const auto settled = [&] {
        const auto a = take.pointer->position();
        std::this_thread::sleep_for(200ms);
        return a && a == take.pointer->position();
    };
    ASSERT_TRUE(waitUntil(settled));
    const Point2 start = *take.pointer->position();
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(input.move(20, 10));
        std::this_thread::sleep_for(50ms);
    }
    const Point2 end{start.x + 200, start.y + 100};
    ASSERT_TRUE(waitUntil([&] {
        const auto p = take.pointer->position();
        return p && std::abs(p->x - end.x) < 0.5 && std::abs(p->y - end.y) < 0.5;
    })) << "the stream did not follow the pointer from (" << start.x << ", " << start.y << ")";
    ASSERT_TRUE(waitUntil([&] { return take.controller->clock().elapsed() >= 3.0; }));
    const auto kept = take.controller->stop();
    ASSERT_TRUE(kept);
    EXPECT_FALSE(take.restoreToken.empty()) << "the portal hands back a token for the next take";

    const RecordingManifest manifest = kept->loadManifest();
    EXPECT_EQ(manifest.source.pixelSize, (Size2{1280, 720}));
    EXPECT_FALSE(manifest.input.keystrokesCaptured);
    const MediaInfo info = probeMedia(kept->recordingURL() / "screen.mov");
    ASSERT_TRUE(info.video);
    EXPECT_EQ(info.video->width, 1280);
    EXPECT_EQ(info.video->height, 720);
    EXPECT_NEAR(info.video->duration, manifest.duration, 0.2);
    EXPECT_GE(manifest.duration, 3.0);
    // The client repaints 30 times a second: far more frames than the once-a-second repeats
    // of a still screen.
    EXPECT_GT(info.video->frameCount, static_cast<std::int64_t>(manifest.duration * 3));

    // The sound of all programs came through PipeWire's PulseAudio server.
    const std::vector<float> heard = testing::readMono(kept->recordingURL() / "system.mov");
    EXPECT_NEAR(static_cast<double>(heard.size()) / 48000.0, manifest.duration, 0.3);
    // The player itself can fall silent for a moment on busy cores; most of the take sounds.
    EXPECT_NEAR(testing::toneFrequency(heard), 440, 5);
    EXPECT_GT(testing::soundingShare(heard), 0.6);

    // The picture is the painting client's tiles, not a black screen.
    const auto picture = testing::firstFrame(kept->recordingURL() / "screen.mov");
    ASSERT_TRUE(picture && picture->pixels);
    std::set<std::uint32_t> colours;
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < picture->pixels->height; ++y)
        for (int x = 0; x < picture->pixels->width; ++x) {
            const std::uint8_t* p = picture->pixels->pixel(x, y);
            if (x % 40 == 20 && y % 40 == 20) colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
            rgba.insert(rgba.end(), {p[2], p[1], p[0], 255});
        }
    EXPECT_GT(colours.size(), 20u);
    const fs::path shots = fs::path(QM_TEST_OUTPUT_DIR);
    fs::create_directories(shots);
    writeRGBAPNG((shots / "wayland-take-first-frame.png").string(), picture->pixels->width, picture->pixels->height, rgba);

    // The log follows the injected motion: its first and last places lie 200 × 100 apart.
    const std::vector<CursorEvent> events = kept->loadCursorLog().events;
    ASSERT_GE(events.size(), 2u);
    const CursorEvent& first = events.front();
    const CursorEvent& last = events.back();
    EXPECT_NEAR(first.x * 1280.0, start.x, 0.5);
    EXPECT_NEAR(first.y * 720.0, start.y, 0.5);
    EXPECT_NEAR(last.x * 1280.0, end.x, 0.5);
    EXPECT_NEAR(last.y * 720.0, end.y, 0.5);
    for (std::size_t i = 1; i < events.size(); ++i) {
        EXPECT_GE(events[i].x, events[i - 1].x);
        EXPECT_GE(events[i].y, events[i - 1].y);
    }
    // The cursor's image came with the stream.
    const CursorCatalog catalog = kept->loadCursorCatalog();
    EXPECT_FALSE(catalog.entries.empty());
    EXPECT_TRUE(fs::exists(kept->cursorsURL() / (std::to_string(last.cursorID) + ".png")));
    for (const auto& entry : catalog.entries) {
        EXPECT_GT(entry.pointSize.width, 0);
        std::error_code ignored;
        fs::copy_file(kept->cursorsURL() / entry.file, shots / ("wayland-cursor-" + entry.file),
                      fs::copy_options::overwrite_existing, ignored);
    }

    // The take exports like any other.
    const fs::path movie = scratch.path() / "take.mp4";
    std::string output;
    const int rc = runCommand("QT_QPA_PLATFORM=offscreen '" + binDir() + "/quillmere' --export '" + kept->url.string() +
                                  "' '" + movie.string() + "' 2>&1",
                              output);
    ASSERT_EQ(rc, 0) << output;
    const MediaInfo exported = probeMedia(movie);
    ASSERT_TRUE(exported.video);
    EXPECT_NEAR(exported.duration, manifest.duration, 0.3);

    // An area is a crop of the shared screen; the pointer's places are fractions of the area.
    {
        CaptureRequest areaRequest;
        areaRequest.target = CaptureTarget::area(PortalScreen::streamDisplayID, Rect2{100, 50, 640, 360});
        areaRequest.frameRate = 30;
        PortalTake area(areaRequest, scratch.path(), take.restoreToken);
        ASSERT_TRUE(waitUntil([&] { return area.controller->clock().elapsed() >= 1.0; }));
        const auto areaKept = area.controller->stop();
        ASSERT_TRUE(areaKept);
        const MediaInfo areaInfo = probeMedia(areaKept->recordingURL() / "screen.mov");
        ASSERT_TRUE(areaInfo.video);
        EXPECT_EQ(areaInfo.video->width, 640);
        EXPECT_EQ(areaInfo.video->height, 360);
        const std::vector<CursorEvent> areaEvents = areaKept->loadCursorLog().events;
        ASSERT_FALSE(areaEvents.empty());
        EXPECT_NEAR(areaEvents.back().x * 640.0 + 100, end.x, 0.5);
        EXPECT_NEAR(areaEvents.back().y * 360.0 + 50, end.y, 0.5);
    }

    // A desktop that draws the pointer into the picture: the take says its cursor cannot be
    // restyled, and keeps no cursor pictures of its own.
    {
        CaptureRequest embeddedRequest;
        embeddedRequest.target = CaptureTarget::display(PortalScreen::streamDisplayID);
        embeddedRequest.frameRate = 30;
        PortalOptions options;
        options.embedCursor = true;
        PortalTake embedded(embeddedRequest, scratch.path(), take.restoreToken, options);
        // A machine short of disk space adds its own warning; that one is not this check's.
        std::vector<std::string> warnings = embedded.warnings;
        std::erase_if(warnings, [](const std::string& w) { return w.starts_with("Disk space is low."); });
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("cannot be restyled"), std::string::npos);
        ASSERT_TRUE(waitUntil([&] { return embedded.controller->clock().elapsed() >= 1.0; }));
        const auto embeddedKept = embedded.controller->stop();
        ASSERT_TRUE(embeddedKept);
        EXPECT_TRUE(embeddedKept->loadCursorCatalog().entries.empty());
    }

    // With the token the first take left in the settings, the program records at once.
    const fs::path config = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    ASSERT_FALSE(config.empty());
    fs::create_directories(config / "quillmere");
    {
        std::ofstream settings(config / "quillmere" / "settings.json");
        settings << "{\"projectsFolder\": \"" << (scratch.path() / "app").string()
                 << "\", \"screenCastRestoreToken\": \"" << take.restoreToken << "\"}\n";
    }
    output.clear();
    ASSERT_EQ(runCommand("QT_QPA_PLATFORM=offscreen '" + binDir() + "/quillmere' --auto-record 3 2>&1", output), 0)
        << output;
    const auto tag = output.find("AUTO_RECORD_PROJECT: ");
    ASSERT_NE(tag, std::string::npos) << output;
    std::string path = output.substr(tag + 21);
    path = path.substr(0, path.find('\n'));
    const ProjectPackage recorded{fs::path(path)};
    const RecordingManifest second = recorded.loadManifest();
    EXPECT_EQ(second.source.pixelSize, (Size2{1280, 720}));
    EXPECT_GE(second.duration, 2.5);
    EXPECT_FALSE(recorded.loadCursorLog().events.empty());
}

}  // namespace
}  // namespace qm
