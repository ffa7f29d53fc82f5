#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <filesystem>

#include "app/editor/editor_window.hpp"
#include "app/editor/project_opener.hpp"
#include "app/sheets/editor_sheets.hpp"
#include "app/sheets/retake_range.hpp"
#include "app/sheets/retake_sheet.hpp"
#include "app/shell/editor_mode.hpp"
#include "app/shell/launch_switches.hpp"
#include "editor/editor_document.hpp"
#include "editor/preview_engine.hpp"
#include "export/retake_splicer.hpp"
#include "generated/sample_project.hpp"

namespace qm {
namespace {

Clip clip(double from, double to, double speed = 1) {
    Clip c;
    c.sourceStart = from;
    c.sourceEnd = to;
    c.speed = speed;
    return c;
}

TEST(RetakeRangeTest, SlidersKeepTheRangeAtLeastHalfASecondLong) {
    struct Case {
        const char* what;
        RetakeRange range;
        bool moveStart;
        double value;
        RetakeRange expected;
    } cases[] = {
        {"From past To stops 0.5 s before it", {2, 5}, true, 6, {4.5, 5}},
        {"From inside the range moves", {2, 5}, true, 3, {3, 5}},
        {"To below From stays 0.5 s after it", {2, 5}, false, 1, {2, 2.5}},
        {"To at From + 0.5 exactly", {2, 5}, false, 2.5, {2, 2.5}},
        {"To beyond moves", {2, 5}, false, 9, {2, 9}},
    };
    for (const Case& c : cases) {
        RetakeRange range = c.range;
        c.moveStart ? range.moveStart(c.value) : range.moveEnd(c.value);
        EXPECT_DOUBLE_EQ(range.start, c.expected.start) << c.what;
        EXPECT_DOUBLE_EQ(range.end, c.expected.end) << c.what;
        EXPECT_TRUE(range.isLongEnough()) << c.what;
    }
    RetakeRange range{2, 5};
    range.usePlayheadAsStart(4.9);  // after end − 0.5
    EXPECT_DOUBLE_EQ(range.start, 4.5);
    EXPECT_FALSE((RetakeRange{1, 1.4}).isLongEnough());
    EXPECT_EQ(RetakeRange::sliderMaximum(0.2), 0.5);
}

TEST(RetakeRangeTest, SuggestsTheSelectedClipOrSixSecondsAroundThePlayhead) {
    Project project;
    project.clips = {clip(10, 20), clip(30, 40, 2)};  // output 0–10, 10–15
    const Uuid second = project.clips[1].id;
    const RetakeRange selected = RetakeRange::suggested(project, second, 3);
    EXPECT_DOUBLE_EQ(selected.start, 10);
    EXPECT_DOUBLE_EQ(selected.end, 15);
    const RetakeRange early = RetakeRange::suggested(project, std::nullopt, 1);
    EXPECT_DOUBLE_EQ(early.start, 0);
    EXPECT_DOUBLE_EQ(early.end, 6);
    const RetakeRange late = RetakeRange::suggested(project, Uuid::random(), 13);  // a clip that is gone
    EXPECT_DOUBLE_EQ(late.start, 11);
    EXPECT_DOUBLE_EQ(late.end, 15);
}

TEST(RetakeRangeTest, TheRangeGoesToTheCoordinatorInSourceSeconds) {
    // The first clip is trimmed to start at 10 s of the recording.
    const std::vector<Clip> clips{clip(10, 20), clip(25, 35, 2)};
    const TimeRange first = RetakeRange{0, 5}.sourceRange(clips);
    EXPECT_DOUBLE_EQ(first.start, 10);
    EXPECT_DOUBLE_EQ(first.end, 15);
    const TimeRange second = RetakeRange{10, 12}.sourceRange(clips);  // in the 2× clip
    EXPECT_DOUBLE_EQ(second.start, 25);
    EXPECT_DOUBLE_EQ(second.end, 29);
}

class RetakeSheetTest : public ::testing::Test {
protected:
    static std::filesystem::path sample() {
        static const std::filesystem::path made = [] {
            const auto folder = std::filesystem::temp_directory_path() / ("qm-retake-sheet-" + std::to_string(::getpid()));
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
            DemoProjectOptions options;
            options.duration = 9;
            options.width = 320;
            options.height = 200;
            DemoProjectFactory::create(folder / "Sample Project.qmproj", options);
            return folder / "Sample Project.qmproj";
        }();
        return made;
    }
    void SetUp() override {
        package = sample().parent_path() / (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".qmproj");
        std::filesystem::remove_all(package);
        std::filesystem::copy(sample(), package, std::filesystem::copy_options::recursive);
        RecordingManifest manifest = ProjectPackage(package).loadManifest();
        manifest.source.kind = RecordingManifest::SourceKind::window;
        ProjectPackage(package).saveManifest(manifest);
        switches = std::make_unique<LaunchSwitches>(std::vector<std::string>{"quillmere"});
        opener = std::make_unique<ProjectOpener>(
            [this](const std::filesystem::path& p, ProjectOpener& o) -> std::unique_ptr<OpenEditor> {
                return std::make_unique<EditorWindow>(p, o, startViewOf(*switches), nullptr, programEditorHooks());
            },
            [](const std::string&, const std::string&) {});
        window = dynamic_cast<EditorWindow*>(opener->openProject(package));
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        if (opener)
            for (OpenEditor* editor : opener->editors())
                if (auto* w = dynamic_cast<EditorWindow*>(editor)) w->closeQuietly();
        QApplication::processEvents();
        opener.reset();
        std::error_code ignored;
        std::filesystem::remove_all(package, ignored);
    }

    std::filesystem::path package;
    std::unique_ptr<LaunchSwitches> switches;
    std::unique_ptr<ProjectOpener> opener;
    EditorWindow* window = nullptr;
};

TEST_F(RetakeSheetTest, OpensOnTheSampleProjectAndHandsTheSourceRangeOver) {
    std::unique_ptr<QDialog> dialog(makeEditorSheet(SheetKind::retake, window->sheetHost()));
    auto* sheet = dynamic_cast<RetakeSheet*>(dialog.get());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->titleLabel()->text(), "Retake a part");
    EXPECT_TRUE(sheet->sourceLine()->text().contains("the same window"));
    EXPECT_FALSE(sheet->undoButton()->isVisibleTo(sheet));  // no retake made yet
    EXPECT_FALSE(sheet->refusalNote()->isVisibleTo(sheet));
    // The playhead at 0: the first six seconds.
    EXPECT_DOUBLE_EQ(sheet->range().start, 0);
    EXPECT_DOUBLE_EQ(sheet->range().end, 6);
    EXPECT_TRUE(sheet->recordButton()->isEnabled());
    sheet->show();
    QApplication::processEvents();

    // Dragging "To" onto "From" leaves half a second.
    sheet->fromSlider()->setValue(300);
    sheet->toSlider()->setValue(100);
    EXPECT_DOUBLE_EQ(sheet->range().start, 3);
    EXPECT_DOUBLE_EQ(sheet->range().end, 3.5);
    EXPECT_EQ(sheet->toSlider()->value(), 350);
    sheet->toSlider()->setValue(600);

    sheet->adjustSize();
    QApplication::processEvents();
    const std::filesystem::path shots = QM_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(sheet->grab().save(QString::fromStdString((shots / "retake-sheet.png").string())));

    // Preview plays the part from its start; pressed while playing, it stops there.
    sheet->previewPart();
    EXPECT_TRUE(window->preview().isPlaying());
    sheet->previewPart();
    EXPECT_FALSE(window->preview().isPlaying());
    EXPECT_NEAR(window->preview().currentTime(), 3, 0.05);

    std::optional<TimeRange> handed;
    sheet->startRetake = [&](const ProjectPackage& p, const TimeRange& range) {
        EXPECT_EQ(p.url, package);
        handed = range;
    };
    sheet->recordNewTake();
    EXPECT_FALSE(sheet->isVisible());
    for (int i = 0; i < 5 && !handed; ++i) QApplication::processEvents();
    ASSERT_TRUE(handed);
    const TimeRange expected = RetakeRange{3, 6}.sourceRange(window->document().project().clips);
    EXPECT_DOUBLE_EQ(handed->start, expected.start);
    EXPECT_DOUBLE_EQ(handed->end, expected.end);
}

TEST_F(RetakeSheetTest, ImportedRecordingsCannotBeRetakenAndABackupOffersUndo) {
    RecordingManifest manifest = ProjectPackage(package).loadManifest();
    manifest.source.kind = RecordingManifest::SourceKind::imported;
    ProjectPackage(package).saveManifest(manifest);
    std::filesystem::create_directories(package / std::string(RetakeSplicer::backupFolder));
    RetakeSheet sheet(window->sheetHost());
    EXPECT_FALSE(sheet.recordButton()->isEnabled());
    EXPECT_TRUE(sheet.refusalNote()->isVisibleTo(&sheet));
    EXPECT_TRUE(sheet.undoButton()->isVisibleTo(&sheet));
    EXPECT_TRUE(sheet.sourceLine()->text().contains("the same screen"));
}

}  // namespace
}  // namespace qm
