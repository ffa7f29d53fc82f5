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

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "capture/capture_controller.hpp"
#include "capture_test_support.hpp"
#include "core/model/json_coding.hpp"
#include "core/package/file_io.hpp"
#include "platform/audio/sound_server.hpp"
#include "platform/capture/portal_screen.hpp"
#include "platform/input/input_events.hpp"
#include "platform/input/input_reader_client.hpp"
#include "platform/media/media_probe.hpp"
#include "support/scoped_environment.hpp"
#include "support/test_settings.hpp"
#include "wayland_test_support.hpp"
#include "core/package/key_log.hpp"

namespace qm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::binDir;
using testing::Child;
using testing::runCommand;
using testing::waitUntil;

// The program's own take of `seconds` (--auto-record), its settings naming `projects` and the
// restore token, with `environment` before the command; the kept package, none when the program
// named none (its words are in `output`).
std::optional<ProjectPackage> programTake(const std::string& environment, int seconds, const fs::path& projects,
                                          const std::string& token, std::string& output) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (!config) return std::nullopt;
    const fs::path settings = fs::path(config) / "quillmere" / "settings.json";
    fs::create_directories(settings.parent_path());
    std::ofstream(settings) << "{\"projectsFolder\": \"" << projects.string() << "\", \"screenCastRestoreToken\": \""
                            << token << "\"}\n";
    output.clear();
    if (runCommand(environment + " QT_QPA_PLATFORM=offscreen '" + binDir() + "/quillmere' --auto-record " +
                       std::to_string(seconds) + " 2>&1",
                   output) != 0)
        return std::nullopt;
    const auto tag = output.find("AUTO_RECORD_PROJECT: ");
    if (tag == std::string::npos) return std::nullopt;
    std::string path = output.substr(tag + 21);
    return ProjectPackage{fs::path(path.substr(0, path.find('\n')))};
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
        settings.finalize = test::takeSettings().finalize;
        settings.projectsFolder = [folder] { return folder.string(); };
        settings.setActiveRecordingPath = [](const std::optional<std::string>&) {};
        settings.screenCastRestoreToken = [token](ScreenShareKind) { return token; };
        settings.setScreenCastRestoreToken = [this](ScreenShareKind, const std::string& next) { restoreToken = next; };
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
        // Nor is a machine without keyboards and mice, where the input reader finds none.
        std::erase_if(warnings, [](const std::string& w) {
            return w.starts_with("Disk space is low.") || w.starts_with("No keyboard or mouse was found");
        });
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("cannot be restyled"), std::string::npos);
        ASSERT_TRUE(waitUntil([&] { return embedded.controller->clock().elapsed() >= 1.0; }));
        const auto embeddedKept = embedded.controller->stop();
        ASSERT_TRUE(embeddedKept);
        EXPECT_TRUE(embeddedKept->loadCursorCatalog().entries.empty());
    }

    // With the token the first take left in the settings, the program records at once.
    const auto recorded = programTake("", 3, scratch.path() / "app", take.restoreToken, output);
    ASSERT_TRUE(recorded) << output;
    const RecordingManifest second = recorded->loadManifest();
    EXPECT_EQ(second.source.pixelSize, (Size2{1280, 720}));
    EXPECT_GE(second.duration, 2.5);
    EXPECT_FALSE(recorded->loadCursorLog().events.empty());
}

// ---- Clicks, scrolls and keys through the input reader ---------------------------------------
//
// The machines that run these checks have no input devices, so the reader replays a file of
// kernel records (QM_INPUT_EVENT_SOURCE) from the take's start, while the compositor moves the
// real pointer, whose place comes with the stream.

input_event inputRecord(double seconds, std::uint16_t type, std::uint16_t code, std::int32_t value) {
    return withStamp(input_event{{}, type, code, value}, static_cast<std::int64_t>(seconds * 1e9 + 0.5));
}

// When the replayed things happen, in seconds from the take's start.
constexpr double firstClick = 1.5, wheelTurn = 2.2, shortcutKey = 3.2, secondClick = 6.0;
// Raw inputs before the pointer moves on: the first click (press and release), the wheel step,
// Ctrl and S down and up.
constexpr std::uint64_t inputsBeforeTheMove = 7;

// Left clicks at the given times, a wheel step down and Ctrl+S, as a keyboard and a mouse would
// have stamped them on some other day.
void writeInputRecords(const fs::path& file, const std::vector<double>& clicks, bool wheelAndShortcut) {
    const double day = 86'400.0 * 3;
    std::vector<input_event> records = {inputRecord(day, EV_REL, REL_X, 1), inputRecord(day, EV_SYN, SYN_REPORT, 0)};
    const auto frame = [&](double t, std::vector<std::pair<std::uint16_t, std::int32_t>> keys, std::uint16_t type = EV_KEY) {
        for (const auto& [code, value] : keys) records.push_back(inputRecord(day + t, type, code, value));
        records.push_back(inputRecord(day + t, EV_SYN, SYN_REPORT, 0));
    };
    std::vector<std::pair<double, std::function<void()>>> moments;
    for (const double t : clicks) {
        moments.emplace_back(t, [&frame, t] { frame(t, {{BTN_LEFT, 1}}); });
        moments.emplace_back(t + 0.1, [&frame, t] { frame(t + 0.1, {{BTN_LEFT, 0}}); });
    }
    if (wheelAndShortcut) {
        moments.emplace_back(wheelTurn, [&frame] { frame(wheelTurn, {{REL_WHEEL, -1}}, EV_REL); });
        moments.emplace_back(shortcutKey - 0.2, [&frame] { frame(shortcutKey - 0.2, {{KEY_LEFTCTRL, 1}}); });
        moments.emplace_back(shortcutKey, [&frame] { frame(shortcutKey, {{KEY_S, 1}}); });
        moments.emplace_back(shortcutKey + 0.1, [&frame] { frame(shortcutKey + 0.1, {{KEY_S, 0}, {KEY_LEFTCTRL, 0}}); });
    }
    std::stable_sort(moments.begin(), moments.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [t, write] : moments) write();
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(records.data()), static_cast<std::streamsize>(records.size() * sizeof(input_event)));
}

// A take whose input comes from the reader, with the reader's session at hand.
struct ReaderTake {
    std::shared_ptr<TakeInputSource> input;
    std::unique_ptr<CaptureController> controller;
    std::unique_ptr<PointerReader> pointer;
    std::vector<std::string> warnings;
    std::string restoreToken;

    ReaderTake(const CaptureRequest& request, const fs::path& folder, const std::string& token,
               InputAccessProbes access = InputAccessProbes::system()) {
        TakeSettings settings;
        settings.finalize = test::takeSettings().finalize;
        settings.projectsFolder = [folder] { return folder.string(); };
        settings.setActiveRecordingPath = [](const std::optional<std::string>&) {};
        settings.screenCastRestoreToken = [token](ScreenShareKind) { return token; };
        settings.setScreenCastRestoreToken = [this](ScreenShareKind, const std::string& next) { restoreToken = next; };
        CaptureEnvironment env = CaptureEnvironment::portal(std::move(settings), {}, std::move(access));
        env.takeInput = [this, open = env.takeInput](bool keys) {
            TakeInput opened = open(keys);
            input = opened.source;
            return opened;
        };
        pointer = env.cursorInputs().pointer;
        controller = std::make_unique<CaptureController>(request, nullptr, nullptr, env);
        controller->onWarning = [this](const std::string& text) { warnings.push_back(text); };
        controller->start();
        controller->begin();
    }
    std::uint64_t delivered() const {
        const auto* session = dynamic_cast<const InputReaderSession*>(input.get());
        return session ? session->delivered() : 0;
    }
    bool pointerAt(Point2 p) const {
        const auto at = pointer->position();
        return at && std::abs(at->x - p.x) < 0.5 && std::abs(at->y - p.y) < 0.5;
    }
};

// The pointer at a known place: pushed against the top-left corner of the monitor, then moved in.
void placePointer(RemoteDesktop& desktop, Point2 at) {
    ASSERT_TRUE(desktop.move(-5000, -5000));
    ASSERT_TRUE(desktop.move(at.x, at.y));
}

struct ReaderTakeResult {
    ProjectPackage package;
    Point2 second;       // where the pointer was moved for the second click
    bool movedInTime;    // the stream showed it there before the second click
};

// Records a take of `request` with the records replayed; the pointer at `first` for the first
// click and moved by `move` for the second.
// The portal's restore token is used up by a session; `token` becomes the one it hands back.
std::optional<ReaderTakeResult> readerTake(const CaptureRequest& request, const fs::path& folder, std::string& token,
                                           RemoteDesktop& desktop, Point2 first, Point2 move) {
    ReaderTake take(request, folder, token);
    const auto keepToken = [&] {
        if (!take.restoreToken.empty()) token = take.restoreToken;
    };
    EXPECT_TRUE(take.input) << (take.warnings.empty() ? "" : take.warnings.front());
    if (!take.input) {
        take.controller->cancel();
        keepToken();
        return std::nullopt;
    }
    EXPECT_EQ(take.input->readsKeys(), request.captureKeystrokes);
    EXPECT_TRUE(waitUntil([&] { return take.pointerAt(first); })) << "the stream never showed the pointer in place";
    // Without keys, only the click and the wheel step come before the move.
    const std::uint64_t before = request.captureKeystrokes ? inputsBeforeTheMove : inputsBeforeTheMove - 4;
    EXPECT_TRUE(waitUntil([&] { return take.delivered() >= before; }, 120s));
    const Point2 second{first.x + move.x, first.y + move.y};
    EXPECT_TRUE(desktop.move(move.x, move.y));
    EXPECT_TRUE(waitUntil([&] { return take.pointerAt(second); }));
    const bool movedInTime = take.controller->clock().elapsed() < secondClick - 0.1;
    EXPECT_TRUE(waitUntil([&] { return take.delivered() >= before + 2; }, 120s));
    EXPECT_TRUE(waitUntil([&] { return take.controller->clock().elapsed() >= secondClick + 2.5; }));
    auto kept = take.controller->stop();
    keepToken();
    if (!kept) return std::nullopt;
    return ReaderTakeResult{*kept, second, movedInTime};
}

// What a kept take holds: clicks at the pointer's place, the wheel step, the shortcut in the key
// log, automatic zooms at the clicks, and a guide step per click.
void checkReaderTake(const ReaderTakeResult& result, Point2 first, const Rect2& region) {
    const ProjectPackage& package = result.package;
    const RecordingManifest manifest = package.loadManifest();
    EXPECT_TRUE(manifest.input.keystrokesCaptured);
    const std::vector<CursorEvent> events = package.loadCursorLog().events;
    std::vector<CursorEvent> downs, ups, scrolls;
    for (const CursorEvent& e : events) {
        if (e.kind == CursorEvent::Kind::down) downs.push_back(e);
        if (e.kind == CursorEvent::Kind::up) ups.push_back(e);
        if (e.kind == CursorEvent::Kind::scroll) scrolls.push_back(e);
    }
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(ups.size(), 2u);
    ASSERT_EQ(scrolls.size(), 1u);
    EXPECT_EQ(scrolls[0].dy, -10);
    EXPECT_NEAR(scrolls[0].t, wheelTurn, 1e-3);
    const auto fractionX = [&](double x) { return (x - region.x) / region.width; };
    const auto fractionY = [&](double y) { return (y - region.y) / region.height; };
    // On the take's clock at the records' offsets, left button, where the pointer was: the
    // place the pointer path of the same log has at that moment.
    const double times[] = {firstClick, secondClick};
    for (std::size_t i = 0; i < downs.size(); ++i) {
        EXPECT_NEAR(downs[i].t, times[i], 1e-3) << i;
        EXPECT_EQ(downs[i].button, 0) << i;
        const CursorEvent* path = nullptr;
        for (const CursorEvent& e : events)
            if (e.kind == CursorEvent::Kind::move && e.t <= downs[i].t) path = &e;
        ASSERT_NE(path, nullptr) << i;
        EXPECT_NEAR(downs[i].x, path->x, 1e-6) << i;
        EXPECT_NEAR(downs[i].y, path->y, 1e-6) << i;
    }
    EXPECT_NEAR(downs[0].x, fractionX(first.x), 1e-4);
    EXPECT_NEAR(downs[0].y, fractionY(first.y), 1e-4);
    if (result.movedInTime) {
        EXPECT_NEAR(downs[1].x, fractionX(result.second.x), 1e-4);
        EXPECT_NEAR(downs[1].y, fractionY(result.second.y), 1e-4);
    }

    // The shortcut, named by the layout, on the take's clock.
    const std::vector<KeyEvent> keys = package.loadKeyEvents();
    ASSERT_EQ(keys.size(), 1u) << "only the shortcut: ordinary typing is not logged without accessibility";
    EXPECT_EQ(keys[0].key, "s");
    EXPECT_EQ(keys[0].mods, std::vector<std::string>{"ctrl"});
    EXPECT_NEAR(keys[0].t, shortcutKey, 1e-3);

    // The first project zooms in at the clicks: automatic zooms (which aim at the first click
    // inside them) over both clicks.
    const Project project = package.loadProject();
    ASSERT_FALSE(project.zooms.empty());
    std::int64_t zoomedClicks = 0;
    for (const ZoomSegment& zoom : project.zooms) {
        EXPECT_EQ(zoom.mode, ZoomMode::automatic);
        EXPECT_EQ(zoom.origin, ZoomOrigin::clicks);
        zoomedClicks += zoom.clickCount;
    }
    EXPECT_EQ(zoomedClicks, 2);
    for (const double t : times)
        EXPECT_TRUE(std::any_of(project.zooms.begin(), project.zooms.end(),
                                [t](const ZoomSegment& z) { return z.start <= t && t < z.end; }))
            << "no zoom over the click at " << t;

    // The written guide has a step for each click (and one for the shortcut).
    const fs::path guide = package.url.parent_path() / (package.url.stem().string() + " guide.md");
    std::string output;
    ASSERT_EQ(runCommand("QT_QPA_PLATFORM=offscreen '" + binDir() + "/qm-guide' '" + package.url.string() +
                             "' markdown '" + guide.string() + "' 2>&1",
                         output),
              0)
        << output;
    std::string folder = output.substr(output.find("GUIDE_OK ") + 9);
    folder = folder.substr(0, folder.find(" ("));
    const std::string text = readWholeFile(fs::path(folder) / "guide.md");
    std::vector<std::string> steps;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("## ", 0) == 0) steps.push_back(line);
    ASSERT_EQ(steps.size(), 3u) << text;
    EXPECT_NE(steps[0].find(". Click "), std::string::npos) << text;
    EXPECT_NE(steps[1].find(". Press Ctrl+S"), std::string::npos) << text;
    EXPECT_NE(steps[2].find(". Click "), std::string::npos) << text;
}

class WaylandInput : public ::testing::Test {
protected:
    void SetUp() override {
        const char* seeded = std::getenv("QM_PORTAL_RESTORE_TOKEN");
        ASSERT_NE(seeded, nullptr) << "run under scripts/with-wayland.sh";
        // A token is good for one session: the newest one the portal handed back, which the
        // program's own take left in its settings, else the one seeded for this desktop.
        if (token().empty()) token() = storedToken().value_or(seeded);
        painter = std::make_unique<Child>(std::vector<std::string>{binDir() + "/capture_wayland_painter", (scratch.path() / "painter-ready").string()},
                                          std::vector<std::string>{"QT_QPA_PLATFORM=wayland"});
        ASSERT_TRUE(waitUntil([&] { return fs::exists(scratch.path() / "painter-ready"); }));
        ASSERT_TRUE(desktop.ready());
        ASSERT_TRUE(desktop.move(1, 1));  // a headless compositor shows a pointer once it moved
    }
    // The restore token the last session handed back, for the next one.
    static std::string& token() {
        static std::string value;
        return value;
    }
    static fs::path settingsFile() {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        return config ? fs::path(config) / "quillmere" / "settings.json" : fs::path();
    }
    static std::optional<std::string> storedToken() {
        std::error_code missing;
        if (settingsFile().empty() || !fs::exists(settingsFile(), missing)) return std::nullopt;
        const Json stored = Json::parse(readWholeFile(settingsFile()), nullptr, false);
        if (!stored.is_object() || !stored.contains("screenCastRestoreToken")) return std::nullopt;
        return stored["screenCastRestoreToken"].get<std::string>();
    }

    // A take of `target` with clicks, a wheel turn and Ctrl+S replayed, the pointer at `first`
    // for the first click and moved by `move` for the second; `region` is what the take records.
    void recordAndCheck(const CaptureTarget& target, Point2 first, Point2 move, const Rect2& region) {
        const fs::path records = scratch.path() / "records";
        writeInputRecords(records, {firstClick, secondClick}, true);
        const testing::ScopedEnvironment source("QM_INPUT_EVENT_SOURCE", records.c_str());
        placePointer(desktop, first);
        CaptureRequest request;
        request.target = target;
        request.frameRate = 30;
        request.captureKeystrokes = true;
        const auto result = readerTake(request, scratch.path(), token(), desktop, first, move);
        ASSERT_TRUE(result);
        checkReaderTake(*result, first, region);
    }

    testing::ScratchFolder scratch;
    std::unique_ptr<Child> painter;
    RemoteDesktop desktop;
};

TEST_F(WaylandInput, ADisplayTakeLogsClicksTheWheelAndAShortcutAtThePointersPlace) {
    recordAndCheck(CaptureTarget::display(PortalScreen::streamDisplayID), {400, 300}, {200, 100}, {0, 0, 1280, 720});
}

TEST_F(WaylandInput, AnAreaTakeLogsThemInTheAreasFractions) {
    const Rect2 area{100, 50, 640, 360};
    recordAndCheck(CaptureTarget::area(PortalScreen::streamDisplayID, area), {300, 200}, {250, 150}, area);
}

TEST_F(WaylandInput, WithoutConsentATakeRecordsAsBeforeAndSaysSo) {
    // An account that may not read the input devices, which polkit could ask for but the user
    // has not allowed; and one without polkit.
    for (const bool polkit : {true, false}) {
        InputAccessProbes access;
        access.accountReadsDevices = [] { return false; };
        access.polkitAvailable = [polkit] { return polkit; };
        CaptureRequest request;
        request.target = CaptureTarget::display(PortalScreen::streamDisplayID);
        request.frameRate = 30;
        request.captureKeystrokes = true;
        ReaderTake take(request, scratch.path(), token(), access);
        EXPECT_FALSE(take.input);
        EXPECT_NE(std::find(take.warnings.begin(), take.warnings.end(), std::string(waylandInputMissingSentence)),
                  take.warnings.end());
        ASSERT_TRUE(waitUntil([&] { return take.controller->clock().elapsed() >= 1.0; }));
        const auto kept = take.controller->stop();
        if (!take.restoreToken.empty()) token() = take.restoreToken;
        ASSERT_TRUE(kept);
        EXPECT_FALSE(kept->loadManifest().input.keystrokesCaptured);
        EXPECT_TRUE(kept->loadKeyEvents().empty());
        // The picture and the pointer's path as before.
        EXPECT_TRUE(fs::exists(kept->recordingURL() / "screen.mov"));
        EXPECT_FALSE(kept->loadCursorLog().events.empty());
    }
}

TEST_F(WaylandInput, TheProgramsOwnTakeGetsAnAutomaticZoomFromTwoClicks) {
    const fs::path records = scratch.path() / "records";
    writeInputRecords(records, {1.5, 2.5}, false);
    placePointer(desktop, {640, 360});
    std::string output;
    const auto recorded =
        programTake("QM_INPUT_EVENT_SOURCE='" + records.string() + "'", 6, scratch.path() / "app", token(), output);
    ASSERT_TRUE(recorded) << output;
    std::size_t downs = 0;
    for (const CursorEvent& e : recorded->loadCursorLog().events) downs += e.kind == CursorEvent::Kind::down ? 1 : 0;
    EXPECT_EQ(downs, 2u);
    const Project project = recorded->loadProject();
    ASSERT_GE(project.zooms.size(), 1u);
    EXPECT_EQ(project.zooms.front().mode, ZoomMode::automatic);
    // The program keeps the next token in its settings; later checks go on with it.
    if (const auto next = storedToken()) token() = *next;
}

// ---- Clicked controls on Wayland (run with --xwayland --a11y) -------------------------------

// A small Qt window with a "Record Take" button at (40, 40) of its client area, on `platform`
// ("xcb": through XWayland; "wayland": natively), its accessibility on.
std::unique_ptr<Child> accessibleWindow(const std::string& platform) {
    return std::make_unique<Child>(std::vector<std::string>{binDir() + "/capture_a11y_window"},
                                   std::vector<std::string>{"QT_QPA_PLATFORM=" + platform, "QT_ACCESSIBILITY=1",
                                                            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"});
}

TEST_F(WaylandInput, AClickedControlIsNamedInProgramsUnderXWaylandOnly) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under scripts/with-wayland.sh --xwayland --a11y";
    const auto underXWayland = accessibleWindow("xcb");
    std::string id;
    ASSERT_TRUE(waitUntil([&] { return runCommand("xdotool search --name qm-a11y-window 2>/dev/null", id) == 0; }));
    const auto frameOf = openX11WindowFrames();
    ASSERT_TRUE(frameOf);
    const auto placed = openAtspiAccessibility(x11ClientProcesses);
    ASSERT_TRUE(placed) << "no accessibility bus";
    // The button's centre on the screen, once the window manager has framed the window and the
    // button is on the bus.
    std::optional<Rect2> frame;
    Point2 button;
    ASSERT_TRUE(waitUntil([&] {
        frame = frameOf(static_cast<std::uint32_t>(std::stoul(id)));
        if (!frame) return false;
        button = {frame->x + 120, frame->y + 60};
        const auto element = placed->elementAtPoint(button);
        return element && element->role() == "AXButton";
    })) << "the window's button never showed on the accessibility bus";
    // A point above the button, still inside the window.
    const Point2 aboveButton{frame->x + 120, frame->y + 20};
    // The same window running natively on Wayland tells its button's frame in its own window's
    // coordinates: asked without regard to that, the point above the XWayland button would be
    // taken for the native window's button.
    const auto native = accessibleWindow("wayland");
    const auto everyProgram = openAtspiAccessibility();
    const auto isButton = [](const std::unique_ptr<AccessibleElement>& element) {
        return element && element->role() == "AXButton";
    };
    ASSERT_TRUE(waitUntil([&] { return isButton(everyProgram->elementAtPoint(aboveButton)); }))
        << "the native window's button never showed on the accessibility bus";
    EXPECT_FALSE(isButton(placed->elementAtPoint(aboveButton)));

    const fs::path records = scratch.path() / "records";
    writeInputRecords(records, {firstClick, secondClick}, true);
    const testing::ScopedEnvironment source("QM_INPUT_EVENT_SOURCE", records.c_str());
    placePointer(desktop, button);
    CaptureRequest request;
    request.target = CaptureTarget::display(PortalScreen::streamDisplayID);
    request.frameRate = 30;
    request.captureElements = true;
    const auto result = readerTake(request, scratch.path(), token(), desktop, button,
                                   {aboveButton.x - button.x, aboveButton.y - button.y});
    ASSERT_TRUE(result);
    // The button; then, above it, the XWayland window's own plain area, whatever the native
    // window says of that point.
    const auto elements = result->package.loadElements();
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_NEAR(elements[1].t, secondClick, 1e-3);
    EXPECT_EQ(elements[1].role, "AXGroup");
    EXPECT_NEAR(elements[1].rect.y, frame->y / 720.0, 0.01);
    EXPECT_NEAR(elements[0].t, firstClick, 1e-3);
    EXPECT_EQ(elements[0].role, "AXButton");
    EXPECT_EQ(elements[0].label, std::optional<std::string>("Record Take"));
    EXPECT_NEAR(elements[0].rect.x, (frame->x + 40) / 1280.0, 0.01);
    // Keys were not asked for: no keyboard was read, and there is no key log.
    EXPECT_FALSE(result->package.loadManifest().input.keystrokesCaptured);
    EXPECT_TRUE(result->package.loadKeyEvents().empty());
    EXPECT_NEAR(elements[0].rect.y, (frame->y + 40) / 720.0, 0.01);
}

}  // namespace
}  // namespace qm
