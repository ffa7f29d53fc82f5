#include "core/editing/initial_project.hpp"
#include "core/package/project_package.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <limits>
#include <string>

#include "core/editing/element_zoom.hpp"
#include "core/package/file_io.hpp"
#include "core/model/log.hpp"
#include "core/model/project_file.hpp"
#include "core/package/cursor_log.hpp"
#include "core/package/element_log.hpp"

namespace qm {
namespace {

namespace fs = std::filesystem;

class PackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::path(::testing::TempDir()) / ("package_" + std::string(info->name()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        package_ = ProjectPackage(root_ / "Demo.qmproj");
        setLogHook([this](LogLevel level, std::string_view, std::string_view message) {
            if (level >= LogLevel::warning) logged_.emplace_back(message);
        });
    }
    void TearDown() override {
        setLogHook({});
        fs::remove_all(root_);
    }

    static void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

    // Every file name in a folder, to show that nothing was left behind.
    static std::vector<std::string> filesIn(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    static RecordingManifest manifest(double duration = 60) {
        return RecordingManifest(RecordingManifest::State::finished, duration,
                                 {RecordingManifest::SourceKind::display, 1u, std::nullopt, std::nullopt, std::nullopt,
                                  {1440, 900}, {2880, 1800}, 2, {0, 0}},
                                 {RecordingManifest::VideoTrack{"screen.mov", 60, "h264", std::nullopt, 2880, 1800},
                                  std::nullopt, std::nullopt, std::nullopt},
                                 {"cursor.bin", std::nullopt, false});
    }

    static CursorLog logWithDowns(const std::vector<ClickEvent>& clicks) {
        std::vector<CursorEvent> events;
        for (const auto& c : clicks)
            events.push_back({c.t, static_cast<float>(c.x), static_cast<float>(c.y), 0, CursorEvent::Kind::down,
                              c.button, 0, 0});
        return CursorLog(events);
    }

    fs::path root_;
    ProjectPackage package_;
    std::vector<std::string> logged_;
};

TEST_F(PackageTest, PathsAreComposedFromTheFolderAlone) {
    const ProjectPackage p(fs::path("/tmp/a.qmproj"));
    EXPECT_EQ(ProjectPackage::fileExtension, "qmproj");
    EXPECT_EQ(p.projectURL(), "/tmp/a.qmproj/project.json");
    EXPECT_EQ(p.thumbnailURL(), "/tmp/a.qmproj/thumbnail.jpg");
    EXPECT_EQ(p.derivedURL(), "/tmp/a.qmproj/derived");
    EXPECT_EQ(p.manifestURL(), "/tmp/a.qmproj/recording/manifest.json");
    EXPECT_EQ(p.cursorLogURL(), "/tmp/a.qmproj/recording/cursor.bin");
    EXPECT_EQ(p.keyLogURL(), "/tmp/a.qmproj/recording/keys.ndjson");
    EXPECT_EQ(p.flagsURL(), "/tmp/a.qmproj/recording/flags.json");
    EXPECT_EQ(p.elementsURL(), "/tmp/a.qmproj/recording/elements.ndjson");
    EXPECT_EQ(p.cursorCatalogURL(), "/tmp/a.qmproj/recording/cursors/catalog.json");
    EXPECT_EQ(p.trackURL("screen.mov"), fs::path("/tmp/a.qmproj/recording/screen.mov"));
    EXPECT_EQ(p, ProjectPackage(fs::path("/tmp/a.qmproj")));
    EXPECT_FALSE(fs::exists("/tmp/a.qmproj"));
}

TEST_F(PackageTest, TrackNamesMustBeOnePlainFileName) {
    const std::string_view bads[] = {"", ".", "..", "../../.ssh/id_rsa", "sub/screen.mov", "/etc/passwd",
                                     std::string_view("screen\0.mov", 11), "screen.mov/"};
    for (const std::string_view bad : bads)
        EXPECT_FALSE(package_.trackURL(bad)) << bad;
    for (const char* good : {"screen.mov", "..screen", ".hidden", "screen copy.mov", "caf\xc3\xa9.mov"})
        EXPECT_EQ(package_.trackURL(good), package_.recordingURL() / good) << good;
}

TEST_F(PackageTest, CreateDirectoriesMakesTheThreeFoldersAndRefusesAFile) {
    package_.createDirectories();
    package_.createDirectories();
    EXPECT_TRUE(fs::is_directory(package_.recordingURL()));
    EXPECT_TRUE(fs::is_directory(package_.derivedURL()));
    EXPECT_TRUE(fs::is_directory(package_.cursorsURL()));

    const ProjectPackage file(root_ / "file.qmproj");
    write(file.url, "not a folder");
    EXPECT_THROW(file.createDirectories(), FileError);
    EXPECT_TRUE(fs::is_regular_file(file.url));
}

TEST_F(PackageTest, ManifestRoundTripsAndAFailedSaveKeepsTheOldFile) {
    package_.createDirectories();
    EXPECT_THROW(package_.loadManifest(), FileError);
    RecordingManifest m = manifest();
    m.pauses = {{3, 1.5}};
    package_.saveManifest(m);
    RecordingManifest back = package_.loadManifest();
    EXPECT_EQ(back.createdAt, std::chrono::floor<std::chrono::seconds>(m.createdAt));
    back.createdAt = m.createdAt;
    EXPECT_EQ(back, m);

    const std::string before = readWholeFile(package_.manifestURL());
    RecordingManifest broken = m;
    broken.duration = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(package_.saveManifest(broken), EncodeError);
    EXPECT_EQ(readWholeFile(package_.manifestURL()), before);
    EXPECT_EQ(filesIn(package_.recordingURL()), (std::vector<std::string>{"cursors", "manifest.json"}));

    Json j = parseJsonText(before);
    j.erase("pauses");
    write(package_.manifestURL(), j.dump());
    EXPECT_THROW(package_.loadManifest(), DecodeError);
}

TEST_F(PackageTest, FlagsLoadSortedAndAnythingElseLoadsEmpty) {
    package_.createDirectories();
    write(package_.flagsURL(), "[40.25, 1.5, 12]");
    EXPECT_EQ(package_.loadFlags(), (std::vector<double>{1.5, 12, 40.25}));
    for (const char* bad : {"{\"flags\":[1]}", "flag", "[\"1\"]", "", "[1, null]"}) {
        write(package_.flagsURL(), bad);
        EXPECT_TRUE(package_.loadFlags().empty()) << bad;
    }
    fs::remove(package_.flagsURL());
    EXPECT_TRUE(package_.loadFlags().empty());

    package_.saveFlags({3, 1});
    EXPECT_EQ(parseJsonText(readWholeFile(package_.flagsURL())), Json::parse("[3, 1]"));
    EXPECT_EQ(package_.loadFlags(), (std::vector<double>{1, 3}));
    EXPECT_TRUE(logged_.empty());
}

TEST_F(PackageTest, BestEffortSavesReportFailureThroughTheLogHook) {
    // No recording folder: nothing is written, the caller sees no error, the log hears of it.
    EXPECT_NO_THROW(package_.saveFlags({1, 2}));
    EXPECT_NO_THROW(package_.saveCursorCatalog({}));
    EXPECT_FALSE(fs::exists(package_.url));
    ASSERT_EQ(logged_.size(), 2u);
    EXPECT_NE(logged_[0].find("flag times were not saved"), std::string::npos) << logged_[0];
    EXPECT_NE(logged_[1].find("cursor catalog was not saved"), std::string::npos) << logged_[1];

    // A time that cannot be written leaves the old file as it was.
    package_.createDirectories();
    package_.saveFlags({5});
    package_.saveFlags({1, std::numeric_limits<double>::infinity()});
    EXPECT_EQ(package_.loadFlags(), std::vector<double>{5});
    EXPECT_EQ(logged_.size(), 3u);
}

TEST_F(PackageTest, CursorCatalogRoundTripsAndLoadsEmptyWhenDamaged) {
    package_.createDirectories();
    EXPECT_EQ(package_.loadCursorCatalog(), CursorCatalog{});
    const CursorCatalog catalog{{{0, "0.png", {3, 2}, {16, 24}, 4, "abc"}, {1, "1.png", {8, 8}, {16, 16}, 4, "def"}}};
    package_.saveCursorCatalog(catalog);
    EXPECT_EQ(package_.loadCursorCatalog(), catalog);

    Json j = parseJsonText(readWholeFile(package_.cursorCatalogURL()));
    j["entries"][1].erase("fingerprint");
    write(package_.cursorCatalogURL(), j.dump());
    EXPECT_EQ(package_.loadCursorCatalog(), CursorCatalog{});
    write(package_.cursorCatalogURL(), R"({"entries":[{"id":70000,"file":"0.png","hotspot":{"x":0,"y":0},
        "pointSize":{"width":1,"height":1},"pixelScale":4,"fingerprint":"x"}]})");
    EXPECT_EQ(package_.loadCursorCatalog(), CursorCatalog{});
}

TEST_F(PackageTest, MissingLogsLoadEmpty) {
    EXPECT_TRUE(package_.loadCursorLog().isEmpty());
    EXPECT_TRUE(package_.loadCursorLog().clicks.empty());
    EXPECT_TRUE(package_.loadKeyEvents().empty());
    EXPECT_TRUE(package_.loadElements().empty());
}

TEST_F(PackageTest, ProjectSavedAndLoadedBackIsEqual) {
    package_.createDirectories();
    EXPECT_THROW(package_.loadProject(), FileError);
    Project project("Demo", 42);
    project.hiddenFlags = {3.5};
    project.normalize();
    package_.saveProject(project);
    ProjectLoadNotes notes;
    EXPECT_EQ(package_.loadProject(notes), project);
    EXPECT_TRUE(notes.report.empty());
    EXPECT_FALSE(notes.keptOriginal);
    EXPECT_EQ(filesIn(package_.url), (std::vector<std::string>{"derived", "project.json", "recording"}));

    project.sourceDuration = std::numeric_limits<double>::infinity();
    const std::string before = readWholeFile(package_.projectURL());
    EXPECT_THROW(package_.saveProject(project), EncodeError);
    EXPECT_EQ(readWholeFile(package_.projectURL()), before);
}

TEST_F(PackageTest, AProjectThatLostValuesOnReadingIsKeptAsItWas) {
    package_.createDirectories();
    Json j = encodeJson(Project("Damaged", 30));
    j["zooms"] = Json::array({Json{{"end", 4}}, Json{{"start", 1}, {"end", 2}}});  // one zoom lacks "start"
    j["futureSetting"] = true;
    const std::string damaged = j.dump(2);
    write(package_.projectURL(), damaged);

    ProjectLoadNotes notes;
    const Project project = package_.loadProject(notes);
    EXPECT_TRUE(project.zooms.empty());
    EXPECT_EQ(notes.report.fallbacks, std::vector<std::string>{"zooms"});
    EXPECT_EQ(notes.report.unknownKeys, std::vector<std::string>{"futureSetting"});
    ASSERT_TRUE(notes.keptOriginal);
    EXPECT_EQ(*notes.keptOriginal, package_.url / "project.original.json");
    EXPECT_EQ(readWholeFile(*notes.keptOriginal), damaged);
    EXPECT_EQ(readWholeFile(package_.projectURL()), damaged);  // loading writes nothing over it
    ASSERT_EQ(logged_.size(), 1u);
    EXPECT_NE(logged_[0].find("project.original.json"), std::string::npos) << logged_[0];

    // Opening the same file again keeps one copy; a save then reads back cleanly.
    ProjectLoadNotes again;
    package_.loadProject(again);
    EXPECT_EQ(again.keptOriginal, notes.keptOriginal);
    package_.saveProject(project);
    ProjectLoadNotes clean;
    package_.loadProject(clean);
    EXPECT_FALSE(clean.keptOriginal);

    // A different damaged file does not replace the earlier copy.
    j["isKept"] = "yes";
    write(package_.projectURL(), j.dump());
    ProjectLoadNotes other;
    package_.loadProject(other);
    ASSERT_TRUE(other.keptOriginal);
    EXPECT_EQ(*other.keptOriginal, package_.url / "project.original-2.json");
    EXPECT_EQ(readWholeFile(*notes.keptOriginal), damaged);
}

// A project claiming a recording far longer than its finished take falls back to the take's
// length like any unreadable value: noted, logged, the file kept as it was. A take still
// being recorded, or a manifest that cannot be read, leaves the value alone.
TEST_F(PackageTest, ARecordingLongerThanItsTakeFallsBackToTheTake) {
    package_.createDirectories();
    Project claimed("Long", 1e5);
    claimed.clips.back().sourceEnd = 1e5;
    package_.saveProject(claimed);
    const std::string text = readWholeFile(package_.projectURL());

    struct Case {
        RecordingManifest::State state;
        double duration;
        double loaded;
    };
    for (const Case c : {Case{RecordingManifest::State::finished, 3, 3}, Case{RecordingManifest::State::recovered, 3, 3},
                         Case{RecordingManifest::State::finished, 1e5 - 0.5, 1e5},
                         Case{RecordingManifest::State::recording, 3, 1e5}}) {
        RecordingManifest m = manifest(c.duration);
        m.state = c.state;
        package_.saveManifest(m);
        ProjectLoadNotes notes;
        const Project project = package_.loadProject(notes);
        EXPECT_EQ(project.sourceDuration, c.loaded) << c.duration;
        EXPECT_LE(project.outputDuration(), c.loaded);
        const bool fellBack = c.loaded != 1e5;
        EXPECT_EQ(notes.keptOriginal.has_value(), fellBack);
        if (fellBack) {
            EXPECT_EQ(notes.report.fallbacks, std::vector<std::string>{"sourceDuration"});
        }
    }
    EXPECT_EQ(readWholeFile(package_.projectURL()), text);
    fs::remove(package_.manifestURL());
    EXPECT_EQ(package_.loadProject().sourceDuration, 1e5);
}

// Values no edit makes, which only a damaged file holds, and which clamping alone would draw
// wrongly (the recording squeezed into a strip, a video of one frame, a 1600 × 1000 take
// exported enlarged to 1080p): each goes back to what a new project of the recording has,
// and is noted, logged and the file kept like an unreadable value. Sound values stay.
TEST_F(PackageTest, ValuesNoEditMakesGoBackToThoseOfANewProjectAndAreSaid) {
    package_.createDirectories();
    RecordingManifest small = manifest(60);
    small.source.pixelSize = {1600, 1000};
    small.source.pointSize = {1600, 1000};
    small.source.scaleFactor = 1;
    package_.saveManifest(small);
    Project sound("Sound", 60);
    sound.look.crop = {0.1, 0.2, 0.5, 0.6};
    sound.exportDefaults.resolution = ExportResolution::p2160;  // the user's own choice to enlarge
    const Json base = encodeJson(sound);

    struct Case {
        const char* what;
        std::function<void(Json&)> damage;
        const char* noted;
        std::function<void(const Project&)> check;
    };
    const auto cropX = [](Json value) { return [value](Json& j) { j["look"]["crop"]["x"] = value; }; };
    const auto cropWidth = [](Json value) { return [value](Json& j) { j["look"]["crop"]["width"] = value; }; };
    const auto duration = [](Json value) { return [value](Json& j) { j["sourceDuration"] = value; }; };
    const auto wholeWidth = [](const Project& p) {
        EXPECT_EQ(p.look.crop, (Rect2{0, 0.2, 1, 0.6}));  // the sound axis stays
    };
    const auto wholeRecording = [](const Project& p) {
        EXPECT_EQ(p.sourceDuration, 60);
        EXPECT_EQ(p.outputDuration(), 60);
    };
    const auto noLargerThanTheTake = [](const Project& p) {
        EXPECT_EQ(p.exportDefaults.resolution, ExportResolution::p720);
    };
    const Case cases[] = {
        {"crop width -5", cropWidth(-5.0), "look.crop", wholeWidth},
        {"crop width -0", cropWidth(-0.0), "look.crop", wholeWidth},
        {"crop width 5e-324", cropWidth(5e-324), "look.crop", wholeWidth},
        {"crop width -1e308", cropWidth(-1e308), "look.crop", wholeWidth},
        {"crop x 1e308", cropX(1e308), "look.crop", wholeWidth},
        {"crop x 2^63", cropX(9223372036854775808ull), "look.crop", wholeWidth},
        {"crop x 2^64", cropX(18446744073709551616.0), "look.crop", wholeWidth},
        {"crop height -5", [](Json& j) { j["look"]["crop"]["height"] = -5.0; }, "look.crop",
         [](const Project& p) { EXPECT_EQ(p.look.crop, (Rect2{0.1, 0, 0.5, 1})); }},
        {"length -5", duration(-5.0), "sourceDuration", wholeRecording},
        {"length -0", duration(-0.0), "sourceDuration", wholeRecording},
        {"length 5e-324", duration(5e-324), "sourceDuration", wholeRecording},
        {"length -1e308", duration(-1e308), "sourceDuration", wholeRecording},
        {"export size of the wrong type", [](Json& j) { j["exportDefaults"]["resolution"] = 1080; },
         "exportDefaults.resolution", noLargerThanTheTake},
        {"export settings of the wrong type", [](Json& j) { j["exportDefaults"] = "p1080"; }, "exportDefaults",
         noLargerThanTheTake},
        {"GIF size -5", [](Json& j) { j["exportDefaults"]["gifLongSide"] = -5; }, "exportDefaults.gifLongSide",
         [](const Project& p) { EXPECT_EQ(p.exportDefaults.gifLongSide, 480); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json j = base;
        c.damage(j);
        write(package_.projectURL(), j.dump(2));
        fs::remove(package_.url / "project.original.json");
        logged_.clear();
        ProjectLoadNotes notes;
        const Project project = package_.loadProject(notes);
        c.check(project);
        EXPECT_NE(std::find(notes.report.fallbacks.begin(), notes.report.fallbacks.end(), c.noted),
                  notes.report.fallbacks.end());
        EXPECT_TRUE(notes.keptOriginal);
        ASSERT_EQ(logged_.size(), 1u);
        EXPECT_NE(logged_[0].find(c.noted), std::string::npos) << logged_[0];
    }
    // The sound project loads as it was, with nothing said.
    write(package_.projectURL(), base.dump(2));
    logged_.clear();
    ProjectLoadNotes notes;
    const Project loaded = package_.loadProject(notes);
    EXPECT_EQ(loaded.look.crop, sound.look.crop);
    EXPECT_EQ(loaded.exportDefaults.resolution, ExportResolution::p2160);
    EXPECT_EQ(loaded.sourceDuration, 60);
    EXPECT_TRUE(notes.report.empty());
    EXPECT_TRUE(logged_.empty());
}

TEST_F(PackageTest, InitialProjectFramesItsZoomOnTheClickedElement) {
    const CursorLog log = logWithDowns({{10, 0.3, 0.2, 0}});
    const std::vector<ElementHit> elements{{10.05, {0.25, 0.15, 0.1, 0.05}, "AXButton", "Save"}};
    const Project project = makeInitialProject("Take 1", manifest(60), log, LookSettings{}, true, elements);
    EXPECT_EQ(project.name, "Take 1");
    EXPECT_EQ(project.sourceDuration, 60);
    ASSERT_EQ(project.zooms.size(), 1u);
    const ZoomSegment& zoom = project.zooms[0];
    EXPECT_NEAR(zoom.start, 9.1, 1e-9);
    EXPECT_NEAR(zoom.end, 11.8, 1e-9);
    EXPECT_EQ(zoom.clickCount, 1);
    EXPECT_EQ(zoom.mode, ZoomSegment::Mode::automatic);
    EXPECT_EQ(zoom.elementRect, elements[0].rect);
    EXPECT_DOUBLE_EQ(zoom.level, 3.0);  // 1 / (1.8 × 0.1) = 5.6, held at 1.5 × 2

    package_.createDirectories();
    package_.saveProject(project);
    EXPECT_EQ(package_.loadProject(), project);
}

TEST_F(PackageTest, InitialProjectTakesTheLookWithoutItsCrop) {
    const CursorLog log = logWithDowns({{10, 0.5, 0.5, 0}, {30, 0.5, 0.5, 0}});
    LookSettings look;
    look.crop = {0.1, 0.1, 0.5, 0.5};
    look.padding = 0.12;
    look.defaultZoomLevel = 3;
    Project project = makeInitialProject("A", manifest(), log, look, true, {});
    LookSettings expected = look;
    expected.crop = Rect2::unit;
    EXPECT_EQ(project.look, expected);
    ASSERT_EQ(project.zooms.size(), 2u);
    EXPECT_DOUBLE_EQ(project.zooms[0].level, 3.0);
    EXPECT_FALSE(project.zooms[0].elementRect);

    EXPECT_TRUE(makeInitialProject("B", manifest(), log, look, false, {{10, {0, 0, 0.1, 0.1}, "AXButton", {}}})
                    .zooms.empty());
    EXPECT_TRUE(makeInitialProject("C", manifest(), CursorLog::empty, look, true, {}).zooms.empty());
    const Project shortTake = makeInitialProject("D", manifest(0), CursorLog::empty, look, true, {});
    EXPECT_EQ(shortTake.clips.size(), 1u);
}

TEST_F(PackageTest, InitialProjectExportsAtNoMoreThanTheRecordedSize) {
    RecordingManifest small = manifest();
    small.source.pixelSize = {1100, 470};
    const Project fromSmall = makeInitialProject("A", small, CursorLog::empty, LookSettings{}, false, {});
    ExportSettings expected;
    expected.resolution = ExportResolution::source;
    EXPECT_EQ(fromSmall.exportDefaults, expected);  // only the size differs from a plain export's settings

    const Project fromLarge = makeInitialProject("B", manifest(), CursorLog::empty, LookSettings{}, false, {});
    EXPECT_EQ(fromLarge.exportDefaults.resolution, ExportResolution::p1440);  // 2880 × 1800 pixels

    // Once stored, the choice is the project's own: reading it back does not fit it again.
    Project chosen = fromSmall;
    chosen.exportDefaults.resolution = ExportResolution::p1080;
    package_.createDirectories();
    package_.saveProject(chosen);
    EXPECT_EQ(package_.loadProject().exportDefaults.resolution, ExportResolution::p1080);
}

TEST_F(PackageTest, ClearingElementFramingKeepsLevels) {
    Project project = makeInitialProject("A", manifest(), logWithDowns({{10, 0.3, 0.2, 0}}),
                                                         LookSettings{}, true, {{10, {0.2, 0.1, 0.2, 0.1}, "AXLink", {}}});
    ASSERT_EQ(project.zooms.size(), 1u);
    project.zooms.push_back(project.zooms[0]);
    project.zooms[1].mode = ZoomSegment::Mode::manual;
    const double level = project.zooms[0].level;
    clearElementFraming(project);
    for (const auto& z : project.zooms) {
        EXPECT_FALSE(z.elementRect);
        EXPECT_EQ(z.level, level);
    }
}

}  // namespace
}  // namespace qm
