#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/model/log.hpp"
#include "core/settings/app_settings.hpp"
#include "core/settings/user_defaults.hpp"
#include "settings_fixture.hpp"

namespace qm {
namespace {

using test::FileSizeLimit;
using test::SettingsFolders;

class AppSettingsTest : public SettingsFolders {};

TEST_F(AppSettingsTest, EmptyDefaultsGiveTheTableAndWriteNothing) {
    UserDefaults d(paths.settingsFile());
    AppSettings s(d, paths);
    EXPECT_EQ(s.projectsFolderPath(), (root / "Videos" / "Quillmere Projects").string());
    EXPECT_FALSE(s.hideDockIcon());
    EXPECT_TRUE(s.showPickerAtLaunch());
    EXPECT_TRUE(s.createZooms());
    EXPECT_EQ(s.countdown(), 3);
    EXPECT_EQ(s.frameRate(), 60);
    EXPECT_FALSE(s.useHEVC());  // H.264: software HEVC falls behind at 60 fps
    EXPECT_FALSE(s.hideDesktopIcons());
    EXPECT_FALSE(s.showSelfInRecordings());
    EXPECT_TRUE(s.captureKeystrokes());
    EXPECT_FALSE(s.logOnlyShortcuts());
    EXPECT_TRUE(s.captureClickedElements());
    EXPECT_TRUE(s.useLastProjectSettings());
    EXPECT_EQ(s.defaultZoomLevel(), 2.0);
    EXPECT_FALSE(s.previewPerformanceMode());
    EXPECT_FALSE(s.powerSaving());
    EXPECT_EQ(s.defaultPresetID(), std::nullopt);
    EXPECT_EQ(s.mode(), RecordingMode::display);
    EXPECT_EQ(s.cameraID(), std::nullopt);
    EXPECT_EQ(s.micID(), std::nullopt);
    EXPECT_FALSE(s.hideCameraPreview());
    EXPECT_EQ(s.systemAudio(), SystemAudioChoice::off());
    EXPECT_EQ(s.speakerNotes(), "");
    EXPECT_EQ(s.prompterSpeed(), 30.0);
    EXPECT_EQ(s.prompterOpacity(), 0.9);
    EXPECT_EQ(s.prompterFontSize(), 28.0);
    EXPECT_FALSE(s.onboardingDone());
    EXPECT_FALSE(std::filesystem::exists(paths.settingsFile()));
}

TEST_F(AppSettingsTest, EverySettingSurvivesARestart) {
    {
        UserDefaults d(paths.settingsFile());
        AppSettings s(d, paths);
        s.setProjectsFolderPath("/srv/takes");
        s.setHideDockIcon(true);
        s.setShowPickerAtLaunch(false);
        s.setCreateZooms(false);
        s.setCountdown(0);
        s.setFrameRate(30);
        s.setUseHEVC(true);
        s.setHideDesktopIcons(true);
        s.setShowSelfInRecordings(true);
        s.setCaptureKeystrokes(false);
        s.setLogOnlyShortcuts(true);
        s.setCaptureClickedElements(false);
        s.setUseLastProjectSettings(false);
        s.setDefaultZoomLevel(1.75);
        s.setPreviewPerformanceMode(true);
        s.setPowerSaving(true);
        s.setDefaultPresetID("0F8E0C2A-3C43-4B7B-9E55-6E0E3B1C2D4F");
        s.setMode(RecordingMode::area);
        s.setCameraID("usb-cam-1");
        s.setMicID("alsa_input.usb");
        s.setHideCameraPreview(true);
        s.setSystemAudio(SystemAudioChoice::ofApps({"firefox", "org.gnome.Rhythmbox3"}));
        s.setSpeakerNotes("Line one\nLine two — ünïcode");
        s.setPrompterSpeed(42.5);
        s.setPrompterOpacity(0.5);
        s.setPrompterFontSize(31);
        s.setOnboardingDone(true);
    }
    UserDefaults d(paths.settingsFile());
    AppSettings s(d, paths);
    EXPECT_EQ(s.projectsFolderPath(), "/srv/takes");
    EXPECT_TRUE(s.hideDockIcon());
    EXPECT_FALSE(s.showPickerAtLaunch());
    EXPECT_FALSE(s.createZooms());
    EXPECT_EQ(s.countdown(), 0);  // zero is a value, not a missing key
    EXPECT_EQ(s.frameRate(), 30);
    EXPECT_TRUE(s.useHEVC());
    EXPECT_TRUE(s.hideDesktopIcons());
    EXPECT_TRUE(s.showSelfInRecordings());
    EXPECT_FALSE(s.captureKeystrokes());
    EXPECT_TRUE(s.logOnlyShortcuts());
    EXPECT_FALSE(s.captureClickedElements());
    EXPECT_FALSE(s.useLastProjectSettings());
    EXPECT_EQ(s.defaultZoomLevel(), 1.75);
    EXPECT_TRUE(s.previewPerformanceMode());
    EXPECT_TRUE(s.powerSaving());
    EXPECT_EQ(s.defaultPresetID(), "0F8E0C2A-3C43-4B7B-9E55-6E0E3B1C2D4F");
    EXPECT_EQ(s.mode(), RecordingMode::area);
    EXPECT_EQ(s.cameraID(), "usb-cam-1");
    EXPECT_EQ(s.micID(), "alsa_input.usb");
    EXPECT_TRUE(s.hideCameraPreview());
    EXPECT_EQ(s.systemAudio(), SystemAudioChoice::ofApps({"firefox", "org.gnome.Rhythmbox3"}));
    EXPECT_EQ(s.speakerNotes(), "Line one\nLine two — ünïcode");
    EXPECT_EQ(s.prompterSpeed(), 42.5);
    EXPECT_EQ(s.prompterOpacity(), 0.5);
    EXPECT_EQ(s.prompterFontSize(), 31);
    EXPECT_TRUE(s.onboardingDone());

    // The stored forms other programs and older files rely on.
    const Json stored = parseJsonText(readText(paths.settingsFile()));
    EXPECT_EQ(stored["projectsFolder"], "/srv/takes");
    EXPECT_EQ(stored["mode"], "area");
    EXPECT_EQ(stored["systemAudio"], Json::array({"firefox", "org.gnome.Rhythmbox3"}));
    EXPECT_TRUE(stored["countdown"].is_number_integer());
    EXPECT_TRUE(stored["hideDockIcon"].is_boolean());
    EXPECT_FALSE(stored.contains("projectsFolderPath"));
}

struct StoredCase {
    const char* json;
    RecordingMode mode;
    SystemAudioChoice audio;
};

TEST_F(AppSettingsTest, ModeAndSystemAudioReadTheirStoredForms) {
    const std::vector<StoredCase> cases = {
        {R"({"mode":"window","systemAudio":"all"})", RecordingMode::window, SystemAudioChoice::allApps()},
        {R"({"mode":"Window","systemAudio":"ALL"})", RecordingMode::display, SystemAudioChoice::off()},
        {R"({"mode":"device","systemAudio":"off"})", RecordingMode::device, SystemAudioChoice::off()},
        {R"({"mode":7,"systemAudio":[]})", RecordingMode::display, SystemAudioChoice::ofApps({})},
        {R"({"systemAudio":["a","b","a"]})", RecordingMode::display, SystemAudioChoice::ofApps({"a", "b"})},
        {R"({"systemAudio":["a",3]})", RecordingMode::display, SystemAudioChoice::off()},
        {R"({"systemAudio":{"apps":["a"]}})", RecordingMode::display, SystemAudioChoice::off()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        writeSettings(c.json);
        UserDefaults d(paths.settingsFile());
        AppSettings s(d, paths);
        EXPECT_EQ(s.mode(), c.mode);
        EXPECT_EQ(s.systemAudio(), c.audio);
    }
    // The three written forms.
    UserDefaults d(paths.settingsFile());
    AppSettings s(d, paths);
    s.setSystemAudio(SystemAudioChoice::off());
    EXPECT_EQ(*d.value("systemAudio"), "off");
    s.setSystemAudio(SystemAudioChoice::allApps());
    EXPECT_EQ(*d.value("systemAudio"), "all");
    s.setSystemAudio(SystemAudioChoice::ofApps({}));
    EXPECT_EQ(*d.value("systemAudio"), Json::array());
}

TEST_F(AppSettingsTest, ValuesOfAnotherTypeAreConvertedOrFallBack) {
    writeSettings(R"({
        "hideDockIcon": "YES", "createZooms": 0, "useHEVC": null, "showPickerAtLaunch": [],
        "countdown": "5", "frameRate": 29.97, "defaultZoomLevel": true, "prompterSpeed": "fast",
        "cameraID": 12, "micID": null, "speakerNotes": false, "projectsFolder": 3
    })");
    UserDefaults d(paths.settingsFile());
    AppSettings s(d, paths);
    EXPECT_TRUE(s.hideDockIcon());
    EXPECT_FALSE(s.createZooms());
    EXPECT_FALSE(s.useHEVC());              // null counts as no value: the default
    EXPECT_FALSE(s.showPickerAtLaunch());   // present but not readable as a Boolean
    EXPECT_EQ(s.countdown(), 5);
    EXPECT_EQ(s.frameRate(), 29);
    EXPECT_EQ(s.defaultZoomLevel(), 1.0);
    EXPECT_EQ(s.prompterSpeed(), 0.0);
    EXPECT_EQ(s.cameraID(), std::nullopt);
    EXPECT_EQ(s.micID(), std::nullopt);
    EXPECT_EQ(s.speakerNotes(), "");
    EXPECT_EQ(s.projectsFolderPath(), paths.defaultProjectsFolder().string());
}

TEST_F(AppSettingsTest, ClearingAnOptionalTextRemovesItsKey) {
    UserDefaults d(paths.settingsFile());
    AppSettings s(d, paths);
    s.setCameraID("cam");
    ASSERT_TRUE(d.contains("cameraID"));
    s.setCameraID(std::nullopt);
    EXPECT_FALSE(d.contains("cameraID"));
    UserDefaults again(paths.settingsFile());
    EXPECT_EQ(AppSettings(again, paths).cameraID(), std::nullopt);
}

TEST_F(AppSettingsTest, EveryAssignmentIsAnnouncedBeforeItIsStoredEvenWhenEqual) {
    UserDefaults d(paths.settingsFile());
    AppSettings s(d, paths);
    std::vector<std::string> heard;
    std::vector<long long> valueWhenHeard;
    s.addObserver([&](std::string_view key) {
        heard.emplace_back(key);
        valueWhenHeard.push_back(s.countdown());
    });
    s.setCountdown(3);
    s.setCountdown(3);
    s.setCountdown(5);
    EXPECT_EQ(heard, (std::vector<std::string>{"countdown", "countdown", "countdown"}));
    EXPECT_EQ(valueWhenHeard, (std::vector<long long>{3, 3, 3}));
    EXPECT_EQ(*d.value("countdown"), 5);
    // The first equal assignment wrote the key although it matched the default.
    EXPECT_TRUE(parseJsonText(readText(paths.settingsFile())).contains("countdown"));
}

// Whoever writes a setting's key into the store (a window writing it raw, a take, another
// settings object over the same store), the value read here is the stored one at once, and
// the observers hear of it before it lands.
TEST_F(AppSettingsTest, AKeyWrittenStraightIntoTheStoreIsReadBackAndAnnounced) {
    UserDefaults d(paths.settingsFile());
    AppSettings s(d, paths);
    AppSettings other(d, paths);
    std::vector<std::string> heard;
    std::vector<long long> valueWhenHeard;
    s.addObserver([&](std::string_view key) {
        heard.emplace_back(key);
        valueWhenHeard.push_back(s.countdown());
    });
    d.set("countdown", 10);
    EXPECT_EQ(s.countdown(), 10);
    other.setCountdown(0);
    EXPECT_EQ(s.countdown(), 0);
    d.remove("countdown");
    EXPECT_EQ(s.countdown(), 3);  // the default again
    EXPECT_EQ(heard, (std::vector<std::string>{"countdown", "countdown", "countdown"}));
    EXPECT_EQ(valueWhenHeard, (std::vector<long long>{3, 10, 0}));

    d.set("micID", "raw mic");
    d.set("projectsFolder", "~/Takes");
    EXPECT_EQ(s.micID(), "raw mic");
    EXPECT_EQ(s.projectsFolderPath(), (homeFolder() / "Takes").string());
    // A key that is none of the settings is not announced.
    d.set("activeRecordingPath", "/somewhere");
    EXPECT_EQ(heard.size(), 5u);
    // A value the store refuses leaves the one held.
    s.setDefaultZoomLevel(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(s.defaultZoomLevel(), 2.0);
}

TEST_F(AppSettingsTest, ADamagedFileIsKeptAsideNotLost) {
    std::vector<std::string> log;
    setLogHook([&](LogLevel, std::string_view, std::string_view message) { log.emplace_back(message); });
    // Truncated, not an object, and nested so deeply that every later write would grow
    // without bound (the indentation of a pretty-printed text grows with its depth).
    const std::vector<std::string> damaged = {
        "{\"countdown\": 5,",
        "[1, 2]",
        std::string("{\"countdown\": 5, \"a\":") + [] {
            std::string deep;
            for (int i = 0; i < 100000; ++i) deep += "{\"a\":";
            deep += "1";
            deep += std::string(100000, '}');
            return deep;
        }() + "}",
        "{\"countdown\": 5, \"a\":" + std::string(200, '[') + std::string(200, ']') + "}",
    };
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        writeSettings(damaged[i]);
        UserDefaults d(paths.settingsFile());
        AppSettings s(d, paths);
        EXPECT_EQ(s.countdown(), 3);
        const auto aside = paths.settingsFile().string() + (i == 0 ? ".damaged" : ".damaged-" + std::to_string(i + 1));
        ASSERT_TRUE(d.setAside());
        EXPECT_EQ(d.setAside()->string(), aside);
        EXPECT_EQ(readText(aside), damaged[i]);
        EXPECT_FALSE(std::filesystem::exists(paths.settingsFile()));
        s.setCountdown(4);
        EXPECT_EQ(parseJsonText(readText(paths.settingsFile()))["countdown"], 4);
    }
    setLogHook({});
    ASSERT_EQ(log.size(), damaged.size());
    EXPECT_NE(log[1].find("settings.json.damaged-2"), std::string::npos) << log[1];
    EXPECT_NE(log[2].find("levels deep"), std::string::npos) << log[2];
}

// A huge text setting (a teleprompter script of 50 MB) is written by a thread of its own, so
// the caller goes on at once; later writes follow it in order and nothing is lost.
TEST_F(AppSettingsTest, AHugeSettingIsWrittenBesideTheCallerInOrder) {
    UserDefaults d(paths.settingsFile());
    AppSettings s(d, paths);
    s.setCountdown(5);
    s.setSpeakerNotes(std::string(50u << 20, 'n'));
    s.setCountdown(7);
    d.flush();
    const Json stored = parseJsonText(readText(paths.settingsFile()));
    EXPECT_EQ(stored["countdown"], 7);
    EXPECT_EQ(stored["speakerNotes"].get_ref<const std::string&>().size(), 50u << 20);
    s.setSpeakerNotes("short again");
    d.flush();
    EXPECT_EQ(parseJsonText(readText(paths.settingsFile()))["speakerNotes"], "short again");
    for (const auto& entry : std::filesystem::directory_iterator(paths.settingsFile().parent_path()))
        EXPECT_EQ(entry.path().filename(), "settings.json") << "left behind: " << entry.path();
}

// A relative projects folder (typed into the file by hand) is taken from the home folder,
// never from wherever the program was started.
TEST_F(AppSettingsTest, ARelativeProjectsFolderIsTakenFromTheHomeFolder) {
    const struct {
        const char* stored;
        std::filesystem::path expected;
    } cases[] = {
        {"relative/folder", homeFolder() / "relative/folder"},
        {"~/Takes", homeFolder() / "Takes"},
        {"../up", (homeFolder() / "../up").lexically_normal()},
        {"", paths.defaultProjectsFolder()},
        {"/abs/olute", "/abs/olute"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        writeSettings(std::string("{\"projectsFolder\": \"") + c.stored + "\"}");
        UserDefaults d(paths.settingsFile());
        AppSettings settings(d, paths);
        EXPECT_EQ(settings.projectsFolderPath(), c.expected.string());
        settings.setProjectsFolderPath(c.stored);
        if (*c.stored != '\0') {
            EXPECT_EQ(settings.projectsFolderPath(), c.expected.string());
        }
    }
}

TEST_F(AppSettingsTest, AShortWriteLeavesTheOldFileWhole) {
    UserDefaults d(paths.settingsFile());
    AppSettings s(d, paths);
    s.setSpeakerNotes("short notes");
    const std::string before = readText(paths.settingsFile());
    std::vector<std::string> errors;
    setLogHook([&](LogLevel level, std::string_view, std::string_view message) {
        if (level == LogLevel::error) errors.emplace_back(message);
    });
    {
        FileSizeLimit limit(4096);
        s.setSpeakerNotes(std::string(64 * 1024, 'x'));
    }
    setLogHook({});
    EXPECT_EQ(readText(paths.settingsFile()), before);
    EXPECT_EQ(errors.size(), 1u);
    for (const auto& entry : std::filesystem::directory_iterator(paths.settingsFile().parent_path()))
        EXPECT_EQ(entry.path().filename(), "settings.json") << "left behind: " << entry.path();
}

TEST_F(AppSettingsTest, AStoredProjectsFolderReplacesTheDefault) {
    writeSettings(R"({"projectsFolder": "/media/disk/My Takes"})");
    UserDefaults d(paths.settingsFile());
    EXPECT_EQ(AppSettings(d, paths).projectsFolderPath(), "/media/disk/My Takes");
}

TEST(SettingsPathsTest, FollowTheXdgVariablesAndIgnoreRelativeOnes) {
    const auto keep = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto saved = std::vector{std::pair{"HOME", keep("HOME")}, std::pair{"XDG_CONFIG_HOME", keep("XDG_CONFIG_HOME")},
                                   std::pair{"XDG_DATA_HOME", keep("XDG_DATA_HOME")},
                                   std::pair{"XDG_CACHE_HOME", keep("XDG_CACHE_HOME")},
                                   std::pair{"XDG_VIDEOS_DIR", keep("XDG_VIDEOS_DIR")}};
    ::setenv("HOME", "/home/ann", 1);
    ::setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    ::setenv("XDG_DATA_HOME", "relative/data", 1);
    ::setenv("XDG_CACHE_HOME", "relative/cache", 1);
    ::unsetenv("XDG_VIDEOS_DIR");
    auto p = SettingsPaths::fromEnvironment();
    EXPECT_EQ(p.settingsFile(), "/tmp/cfg/quillmere/settings.json");
    EXPECT_EQ(p.presetsFolder(), "/home/ann/.local/share/Quillmere/Presets");
    EXPECT_EQ(p.brandKitsFolder(), "/home/ann/.local/share/Quillmere/Brand Kits");
    EXPECT_EQ(p.defaultProjectsFolder(), "/home/ann/Videos/Quillmere Projects");
    EXPECT_EQ(p.cacheFolder(), "/home/ann/.cache/quillmere");
    ::setenv("XDG_VIDEOS_DIR", "/srv/video", 1);
    ::setenv("XDG_CACHE_HOME", "/var/tmp/ann-cache", 1);
    EXPECT_EQ(SettingsPaths::fromEnvironment().defaultProjectsFolder(), "/srv/video/Quillmere Projects");
    EXPECT_EQ(SettingsPaths::fromEnvironment().cacheFolder(), "/var/tmp/ann-cache/quillmere");
    for (const auto& [name, value] : saved) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
}

// The sample project lives in the cache; what it exports must not land where cleaners empty
// folders and nobody looks, while a project elsewhere exports beside itself.
TEST_F(SettingsFolders, ExportsOfAProjectInTheCacheStartInTheVideosFolder) {
    paths.cacheHome = root / "cache";
    paths.home = root / "home";
    std::filesystem::create_directories(paths.videosFolder);
    struct Case {
        std::filesystem::path package, expected;
    };
    const std::vector<Case> cases = {
        {paths.defaultProjectsFolder() / "Talk.qmproj", paths.defaultProjectsFolder()},
        {root / "elsewhere" / "Talk.qmproj/", root / "elsewhere"},
        {root / "cache-old" / "Talk.qmproj", root / "cache-old"},  // a neighbour whose name starts alike
        {paths.cacheFolder() / "Sample Project.qmproj", paths.videosFolder},
        {paths.cacheFolder() / "Sample Project.qmproj/", paths.videosFolder},
        {root / "cache" / "other" / ".." / "Talk.qmproj", paths.videosFolder},
        {root / "elsewhere" / ".." / "cache" / "quillmere" / "Talk.qmproj", paths.videosFolder},
    };
    for (const auto& c : cases) EXPECT_EQ(paths.exportFolderFor(c.package), c.expected) << c.package;

    // Without a videos folder the home folder is the place; without a cache anything stays beside itself.
    std::filesystem::remove(paths.videosFolder);
    EXPECT_EQ(paths.exportFolderFor(paths.cacheFolder() / "Sample Project.qmproj"), paths.home);
    paths.cacheHome = root / "cache/";
    EXPECT_EQ(paths.exportFolderFor(paths.cacheFolder() / "Sample Project.qmproj"), paths.home)
        << "a cache written with a trailing separator";
    paths.cacheHome.clear();
    EXPECT_EQ(paths.exportFolderFor(root / "cache" / "quillmere" / "Talk.qmproj"), root / "cache" / "quillmere");
}

class UserDirsTest : public SettingsFolders {};

TEST_F(UserDirsTest, TheVideosFolderComesFromUserDirsWhenNotInTheEnvironment) {
    writeText(paths.configHome / "user-dirs.dirs", "# written by xdg-user-dirs-update\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\n");
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    const char* cfg = std::getenv("XDG_CONFIG_HOME");
    const std::string savedCfg = cfg ? cfg : "";
    ::setenv("HOME", root.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", paths.configHome.c_str(), 1);
    ::unsetenv("XDG_VIDEOS_DIR");
    EXPECT_EQ(SettingsPaths::fromEnvironment().videosFolder, root / "Filme");
    home ? ::setenv("HOME", savedHome.c_str(), 1) : ::unsetenv("HOME");
    cfg ? ::setenv("XDG_CONFIG_HOME", savedCfg.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace qm
