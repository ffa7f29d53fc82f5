// The export, guide, shortcuts and palette sheets over real packages under Qt's offscreen
// platform: what they show, the exports they run, and a picture of each to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleFactory>
#include <QKeyEvent>
#include <QThread>

#include <condition_variable>
#include <fstream>
#include <mutex>

#include "support/wait.hpp"
#include "app/sheets/destination_picker.hpp"
#include "app/sheets/export_sheet.hpp"
#include "app/sheets/export_sheet_model.hpp"
#include "app/sheets/guide_sheet.hpp"
#include "app/sheets/palette_sheet.hpp"
#include "app/sheets/sheet_controls.hpp"
#include "app/sheets/shortcuts_sheet.hpp"
#include "core/package/file_io.hpp"
#include "core/story/destinations.hpp"
#include "core/settings/app_settings.hpp"
#include "core/settings/user_defaults.hpp"
#include "editor/editor_document.hpp"
#include "editor/editor_fixture.hpp"
#include "editor/qt_editor_services.hpp"
#include "editor/still_preview.hpp"
#include "export/export_engine.hpp"
#include "generated/sample_project.hpp"
#include "support/scoped_environment.hpp"

using namespace qm;
using namespace qm::testing;
namespace fs = std::filesystem;

namespace {

fs::path outputFolder() {
    const auto out =
        fs::path(QApplication::applicationDirPath().toStdString()).parent_path() / "test-output" / "sheets";
    fs::create_directories(out);
    return out;
}

void savePicture(QWidget& widget, const std::string& name) {
    widget.adjustSize();
    QApplication::processEvents();
    EXPECT_TRUE(widget.grab().save(QString::fromStdString((outputFolder() / name).string())));
}

using qm::test::waitFor;

// The first child of this class (the sheets' classes carry no meta-object of their own).
template <class T>
T* childOf(QWidget* root) {
    for (QWidget* w : root->findChildren<QWidget*>())
        if (auto* t = dynamic_cast<T*>(w)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> childrenOf(QWidget* root) {
    std::vector<T*> out;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (auto* t = dynamic_cast<T*>(w)) out.push_back(t);
    return out;
}

QLabel* labelNamed(QWidget* root, const char* name) {
    for (QLabel* l : root->findChildren<QLabel*>(name))
        if (l->isVisibleTo(root)) return l;
    return nullptr;
}

QStringList visibleTexts(QWidget* root) {
    QStringList out;
    for (QLabel* l : root->findChildren<QLabel*>())
        if (l->isVisibleTo(root)) out << l->text();
    return out;
}

void key(QWidget* target, int code, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

void type(QWidget* target, const QString& text) {
    for (QChar c : text) key(target, Qt::Key_A + (c.toUpper().unicode() - 'A'), QString(c));
}

QPushButton* buttonTitled(QWidget* root, const QString& title) {
    for (QPushButton* b : root->findChildren<QPushButton*>())
        if (b->text() == title && b->isVisibleTo(root)) return b;
    return nullptr;
}

// A sample package with real media (small and short) and a document over it.
struct SampleDocument {
    EditorTempFolder folder;
    std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
    std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>();
    std::shared_ptr<EditorDocument> doc;
    explicit SampleDocument(double duration = 2.0, int width = 1280, int height = 720) {
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        DemoProjectOptions options;
        options.duration = duration;
        options.width = width;
        options.height = height;
        options.fps = 10;
        options.includeCamera = false;
        const ProjectPackage package = DemoProjectFactory::create(folder.path() / "Sample.qmproj", options);
        auto env = qtEditorEnvironment(std::make_shared<MemoryEditorSettings>());
        env.dialogs = dialogs;
        env.desktop = desktop;
        env.makePreview = [](std::shared_ptr<const RecordingAssets> assets) {
            return std::make_unique<StillPreview>(assets);
        };
        doc = EditorDocument::open(package, env);
        QCoreApplication::sendPostedEvents();  // what the opening handed to the main thread
    }
    void rename(const std::string& name) {
        doc->edit("Rename", std::nullopt, [&](Project& p) { p.name = name; });
    }
};

// Holds a sheet's exports at their first picture until released, so that a check meets the
// export still running however fast or slow the machine is. Released when it goes.
class ExportHold {
public:
    explicit ExportHold(ExportSheet& sheet) {
        sheet.prepareEngine = [gate = gate_](ExportEngine& engine) {
            engine.pictureObserver = [gate](std::int64_t, const PixelBuffer&) {
                std::unique_lock lock(gate->mutex);
                gate->held = true;
                gate->changed.notify_all();
                gate->changed.wait(lock, [&] { return gate->released; });
            };
        };
    }
    ~ExportHold() { release(); }
    ExportHold(const ExportHold&) = delete;
    ExportHold& operator=(const ExportHold&) = delete;

    // True once an export is held at its first picture.
    bool waitUntilHeld() {
        return waitFor([&] {
            std::lock_guard lock(gate_->mutex);
            return gate_->held;
        });
    }
    void release() {
        std::lock_guard lock(gate_->mutex);
        gate_->released = true;
        gate_->changed.notify_all();
    }

private:
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false;
        bool released = false;
    };
    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

// Starts a 720p, 30-fps movie export from the sheet's button, as a person would.
void startQuickExport(ExportSheet& sheet) {
    sheet.show();
    ExportSettings settings;
    settings.resolution = ExportResolution::p720;
    settings.fps = 30;
    sheet.setSettings(settings);
    buttonTitled(&sheet, QString::fromUtf8("Export to File\u2026"))->click();
}

}  // namespace

// ---- Export sheet: settings and plan ------------------------------------------------------

TEST(ExportSheetView, PlanLinesFollowTheSettingsOnA720pRecording) {
    SampleDocument s;
    ExportSheet sheet(s.doc, false, nullptr);
    sheet.show();
    ExportSettings custom;
    custom.resolution = ExportResolution::p1080;
    sheet.setSettings(custom);
    const QString upscale = "Upscaled beyond the recording's resolution.";
    EXPECT_FALSE(visibleTexts(&sheet).contains(upscale)) << "1080 is not more than 1.5 × 720";
    QLabel* summary = labelNamed(&sheet, "planSummary");
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(summary->text().startsWith(QString::fromUtf8("1920 \u00D7 1080 \u00B7 about "))) << summary->text().toStdString();
    EXPECT_TRUE(summary->text().endsWith(QString::fromUtf8(" \u00B7 0:02"))) << summary->text().toStdString();
    for (ExportResolution r : {ExportResolution::p1440, ExportResolution::p2160}) {
        custom.resolution = r;
        sheet.setSettings(custom);
        EXPECT_TRUE(visibleTexts(&sheet).contains(upscale)) << ExportSheetModel::resolutionLabel(r);
    }
    EXPECT_FALSE(visibleTexts(&sheet).contains("Chapters")) << "no chapters, no row";
    EXPECT_TRUE(visibleTexts(&sheet).contains("Quality doesn't change export time. Size and frame rate do."));
    custom.resolution = ExportResolution::p1440;
    sheet.setSettings(custom);
    savePicture(sheet, "export-sheet.png");

    // A preset hides the grid behind "Customize these settings"; customizing keeps its values.
    DestinationPicker* picker = childOf<DestinationPicker>(&sheet);
    ASSERT_NE(picker, nullptr);
    picker->tile(Destination::readmeGIF)->click();
    QApplication::processEvents();
    EXPECT_EQ(sheet.settings().format, ExportFormat::gif);
    EXPECT_EQ(sheet.settings().gifLongSide, 720);
    EXPECT_EQ(sheet.settings().gifFPS, 12);
    EXPECT_FALSE(sheet.settings().includeAudio);
    EXPECT_EQ(buttonTitled(&sheet, "Format"), nullptr);
    EXPECT_FALSE(visibleTexts(&sheet).contains("Format"));
    int outlined = 0;
    for (auto* tile : childrenOf<DestinationTile>(&sheet))
        if (tile->isVisibleTo(&sheet) && tile->isSelectedTile()) ++outlined;
    EXPECT_EQ(outlined, 1);
    savePicture(sheet, "export-sheet-readme-gif.png");
    QPushButton* customize = buttonTitled(&sheet, "Customize these settings");
    ASSERT_NE(customize, nullptr);
    customize->click();
    QApplication::processEvents();
    EXPECT_EQ(sheet.settings().destination, Destination::custom);
    EXPECT_EQ(sheet.settings().gifLongSide, 720) << "a value outside the offered list stays";
    EXPECT_TRUE(visibleTexts(&sheet).contains("Format"));
}

// Every choice makes the sheet's controls anew; the keyboard keeps its place through it, so a
// person choosing with Tab and Space does not start again from the first control.
TEST(ExportSheetView, AChoiceMadeFromTheKeyboardKeepsTheFocusWhereItWas) {
    SampleDocument s(2.0, 1280, 720);
    ExportSheet sheet(s.doc, false, nullptr);
    sheet.show();
    sheet.activateWindow();
    QElapsedTimer waited;
    waited.start();
    while (QApplication::activeWindow() != &sheet && waited.elapsed() < 5000) QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &sheet);
    DestinationPicker* picker = childOf<DestinationPicker>(&sheet);
    ASSERT_NE(picker, nullptr);
    picker->tile(Destination::docs)->setFocus(Qt::TabFocusReason);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QKeyEvent spaceUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(picker->tile(Destination::docs), &space);
    QApplication::sendEvent(picker->tile(Destination::docs), &spaceUp);
    QApplication::processEvents();
    ASSERT_EQ(sheet.settings().destination, Destination::docs);
    picker = childOf<DestinationPicker>(&sheet);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), picker->tile(Destination::docs)) << "the new tile of the same choice";

    picker->tile(Destination::custom)->click();
    QApplication::processEvents();
    QPushButton* gif = buttonTitled(&sheet, "GIF");
    ASSERT_NE(gif, nullptr);
    gif->setFocus(Qt::TabFocusReason);
    gif->click();
    QApplication::processEvents();
    ASSERT_EQ(sheet.settings().format, ExportFormat::gif);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused, buttonTitled(&sheet, "GIF")) << focused->metaObject()->className();
}

TEST(ExportSheetView, TheClipboardVariantAlwaysShowsTheGridAndNoPicker) {
    SampleDocument s;
    s.doc->edit("Export Settings", std::nullopt,
                [](Project& p) { p.exportDefaults = settingsFrom(Destination::slack, p.exportDefaults); });
    ExportSheet sheet(s.doc, true, nullptr);
    EXPECT_EQ(childOf<DestinationPicker>(&sheet), nullptr);
    EXPECT_EQ(buttonTitled(&sheet, QString::fromUtf8("Step-by-step guide instead\u2026")), nullptr);
    EXPECT_TRUE(visibleTexts(&sheet).contains("Format"));
    EXPECT_NE(buttonTitled(&sheet, "Copy to Clipboard"), nullptr);
}

// ---- Export sheet: run and result ---------------------------------------------------------

// The sheet keeps one size through its choices and its states, and its choices stay in view
// (and cannot be changed) while it exports and after: no empty half, no buttons that move.
TEST(ExportSheetRun, TheSheetKeepsItsSizeThroughEveryState) {
    SampleDocument s(2.0, 640, 400);
    s.dialogs->saveAnswer = s.folder.path() / "Talk.mp4";
    ExportSheet sheet(s.doc, false, nullptr);
    sheet.show();
    QApplication::processEvents();
    const int height = sheet.height();
    const auto settled = [&] {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        return sheet.height();
    };
    ExportSettings quick;
    quick.resolution = ExportResolution::p720;
    quick.fps = 30;
    ExportSettings gif = quick, huge = quick, preset = quick;
    gif.format = ExportFormat::gif;
    huge.resolution = ExportResolution::p2160;
    preset.destination = Destination::slack;
    for (const ExportSettings& settings : {gif, huge, preset, quick}) {
        sheet.setSettings(settings);
        EXPECT_EQ(settled(), height) << static_cast<int>(settings.format) << " " << static_cast<int>(settings.resolution);
    }
    buttonTitled(&sheet, QString::fromUtf8("Export to File\u2026"))->click();
    ASSERT_TRUE(sheet.progress().has_value());
    EXPECT_EQ(settled(), height) << "running";
    EXPECT_TRUE(visibleTexts(&sheet).contains("Format")) << "the choices stay in view";
    EXPECT_FALSE(sheet.findChild<QWidget*>("exportChoices")->isEnabled());
    sheet.grab().save(QString::fromStdString((outputFolder() / "export-sheet-running.png").string()));
    ASSERT_TRUE(waitFor([&] { return sheet.result().has_value(); }));
    EXPECT_EQ(settled(), height) << "done";
    EXPECT_TRUE(visibleTexts(&sheet).contains("Exported."));
    EXPECT_TRUE(visibleTexts(&sheet).contains("Format"));
    sheet.grab().save(QString::fromStdString((outputFolder() / "export-sheet-done.png").string()));
}

TEST(ExportSheetRun, ClipboardExportLeavesOnlyTheLatestFileInsideTheClipboardFolder) {
    SampleDocument s(1.0, 320, 200);
    const fs::path cache = s.folder.path() / "cache";
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    // A name that tries to leave the folder stays one file inside it.
    s.rename("../../Escape/Talk");
    ExportSettings gif;
    gif.format = ExportFormat::gif;
    gif.gifLongSide = 320;
    gif.gifFPS = 5;
    for (int round = 0; round < 2; ++round) {
        ExportSheet sheet(s.doc, true, nullptr);
        sheet.show();
        EXPECT_EQ(sheet.clipboardFolder, cache / "quillmere" / "Clipboard");
        sheet.setSettings(gif);
        buttonTitled(&sheet, "Copy to Clipboard")->click();
        ASSERT_TRUE(waitFor([&] { return sheet.result().has_value() || sheet.error().has_value(); }))
            << "the export did not end";
        ASSERT_FALSE(sheet.error()) << *sheet.error();
        const fs::path file = *sheet.result();
        EXPECT_EQ(file.parent_path(), cache / "quillmere" / "Clipboard");
        EXPECT_TRUE(fs::is_regular_file(file));
        EXPECT_TRUE(visibleTexts(&sheet).contains(QStringLiteral("Copied. Paste it anywhere.")));
        EXPECT_EQ(buttonTitled(&sheet, "Open"), nullptr);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(data->urls().size(), 1);
        EXPECT_EQ(data->urls()[0].toLocalFile().toStdString(), file.string());
        EXPECT_FALSE(data->data("image/gif").isEmpty());
        if (round == 0) {
            EXPECT_EQ(file.filename(), "-..-Escape-Talk.gif");
            savePicture(sheet, "export-sheet-clipboard-done.png");
            s.rename("Second");
        } else {
            EXPECT_EQ(file.filename(), "Second.gif");
            int files = 0;
            for (const auto& entry : fs::directory_iterator(file.parent_path())) files += entry.is_regular_file();
            EXPECT_EQ(files, 1);
        }
        buttonTitled(&sheet, "Show in Files")->click();
        EXPECT_EQ(s.desktop->shown.back(), file);
    }
    EXPECT_EQ(s.doc->project().exportDefaults, gif) << "the settings used are stored";
    ::unsetenv("XDG_CACHE_HOME");
}

TEST(ExportSheetRun, CancelReturnsToTheSettingsAndKeepsThePreviousFile) {
    SampleDocument s(4.0, 640, 400);
    const fs::path target = s.folder.path() / "Talk.mp4";
    writeFileAtomically(target, "the earlier export");
    s.dialogs->saveAnswer = target;
    ExportSheet sheet(s.doc, false, nullptr);
    ExportHold hold(sheet);
    startQuickExport(sheet);
    ASSERT_TRUE(hold.waitUntilHeld());
    ASSERT_TRUE(sheet.progress().has_value());
    EXPECT_TRUE(visibleTexts(&sheet).contains("0%"));
    EXPECT_TRUE(visibleTexts(&sheet).contains(QString::fromUtf8("Estimating\u2026")))
        << "no time left is promised before the first frame";
    savePicture(sheet, "export-sheet-progress.png");
    buttonTitled(&sheet, "Cancel")->click();
    EXPECT_FALSE(sheet.progress().has_value());
    EXPECT_TRUE(visibleTexts(&sheet).contains("Format")) << "back to the settings at once";
    hold.release();
    ASSERT_TRUE(waitFor([&] { return !sheet.engineRunning(); }));
    QCoreApplication::sendPostedEvents();  // what the export reported before it ended
    EXPECT_FALSE(sheet.error().has_value()) << "a cancel shows no error";
    EXPECT_FALSE(sheet.result().has_value());
    EXPECT_EQ(readWholeFile(target), "the earlier export");
    EXPECT_EQ(s.dialogs->proposedNames, std::vector<std::string>{"Sample Project.mp4"});
}

// A failed export's line stays under the settings it failed with, and goes when the format
// changes: it spoke of the other format's export.
TEST(ExportSheetRun, AFailuresLineGoesWhenTheFormatChanges) {
    SampleDocument s(1.0, 320, 200);
    s.dialogs->saveAnswer = s.folder.path() / "no such folder" / "Talk.mp4";
    ExportSheet sheet(s.doc, false, nullptr);
    startQuickExport(sheet);
    ASSERT_TRUE(waitFor([&] { return sheet.error().has_value(); }));
    EXPECT_NE(labelNamed(&sheet, "exportError"), nullptr);
    ExportSettings settings = sheet.settings();
    settings.fps = 24;
    sheet.setSettings(settings);
    EXPECT_TRUE(sheet.error().has_value()) << "the same format: the failure still stands";
    settings.format = ExportFormat::gif;
    sheet.setSettings(settings);
    EXPECT_FALSE(sheet.error().has_value());
    EXPECT_EQ(labelNamed(&sheet, "exportError"), nullptr);
}

// Escape or the window's close button during an export asks first, and the default answer
// (as dismissing the question) keeps it running; only "Stop Export" stops it and closes the
// sheet. Quitting counts the exports still under way, not those already stopping.
TEST(ExportSheetRun, EscapeDuringAnExportAsksBeforeStoppingIt) {
    SampleDocument s(4.0, 640, 400);
    s.dialogs->saveAnswer = s.folder.path() / "Talk.mp4";
    ExportSheet sheet(s.doc, false, nullptr);
    ExportHold hold(sheet);
    startQuickExport(sheet);
    ASSERT_TRUE(hold.waitUntilHeld());
    ASSERT_TRUE(sheet.progress().has_value());
    EXPECT_EQ(ExportSheet::exportsUnderWay(), 1);
    for (const int answer : {0, -1}) {  // "Keep Exporting", or the question dismissed
        s.dialogs->askAnswer = answer;
        key(&sheet, Qt::Key_Escape);
        EXPECT_EQ(s.dialogs->questions.back(), "Stop the export?");
        EXPECT_TRUE(sheet.isVisible()) << answer;
        EXPECT_TRUE(sheet.progress().has_value()) << answer;
        EXPECT_EQ(ExportSheet::exportsUnderWay(), 1) << answer;
    }
    EXPECT_FALSE(sheet.close()) << "the close button asks too";
    EXPECT_EQ(s.dialogs->questions.size(), 3u);
    s.dialogs->askAnswer = 1;
    key(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_FALSE(sheet.progress().has_value());
    EXPECT_EQ(ExportSheet::exportsUnderWay(), 0) << "a stopping export is not under way";
    hold.release();
    ASSERT_TRUE(waitFor([&] { return !sheet.engineRunning(); }));
    EXPECT_FALSE(fs::exists(s.folder.path() / "Talk.mp4"));
    // With no export running, Escape closes the sheet without a question.
    ExportSheet idle(s.doc, false, nullptr);
    idle.show();
    key(&idle, Qt::Key_Escape);
    EXPECT_FALSE(idle.isVisible());
    EXPECT_EQ(s.dialogs->questions.size(), 4u);
}

// A program that must end (a termination signal) stops every running export without a
// question, also one whose sheet was closed: each ends as cancelled, leaves the earlier file
// and nothing beside it, and says when it has stopped.
TEST(ExportSheetRun, EveryExportStopsWhenTheProgramMustEnd) {
    SampleDocument s(4.0, 640, 400);
    const fs::path target = s.folder.path() / "Talk.mp4";
    writeFileAtomically(target, "the earlier export");
    s.dialogs->saveAnswer = target;
    auto sheet = std::make_unique<ExportSheet>(s.doc, false, nullptr);
    ExportHold hold(*sheet);
    startQuickExport(*sheet);
    ASSERT_TRUE(hold.waitUntilHeld());
    ASSERT_TRUE(sheet->progress().has_value());
    s.dialogs->askAnswer = 1;  // "Stop Export"
    sheet->close();
    EXPECT_EQ(ExportSheet::stopEveryExport(), 1);
    hold.release();
    ASSERT_TRUE(waitFor([] { return ExportSheet::stopEveryExport() == 0; }));
    EXPECT_FALSE(sheet->result().has_value());
    EXPECT_EQ(readWholeFile(target), "the earlier export");
    for (const auto& entry : fs::directory_iterator(s.folder.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".Talk.mp4")) << entry.path() << " was left";
}

TEST(ExportSheetRun, YouTubeExportWritesItsDescriptionBesideWithoutReplacingAnotherFile) {
    SampleDocument s(0.1, 320, 200);
    s.rename("Talk");
    const fs::path target = s.folder.path() / "Talk.mp4";
    writeFileAtomically(s.folder.path() / "Talk.txt", "notes of something else");
    s.dialogs->saveAnswer = target;
    ExportSheet sheet(s.doc, false, nullptr);
    sheet.show();
    childOf<DestinationPicker>(&sheet)->tile(Destination::youtube4K)->click();
    QApplication::processEvents();
    EXPECT_TRUE(visibleTexts(&sheet).contains(QString("Add chapters (Publish tab) to write them into the video.")));
    EXPECT_TRUE(labelNamed(&sheet, "planSummary")->text().startsWith(QString::fromUtf8("3840 \u00D7 2160")))
        << "the target's wide aspect and 4K size show at once";
    buttonTitled(&sheet, QString::fromUtf8("Export to File\u2026"))->click();
    ASSERT_TRUE(waitFor([&] { return sheet.result().has_value() || sheet.error().has_value(); }, 120000));
    ASSERT_FALSE(sheet.error()) << *sheet.error();
    EXPECT_TRUE(visibleTexts(&sheet).contains(QStringLiteral("Exported.")));
    savePicture(sheet, "export-sheet-done.png");
    EXPECT_TRUE(fs::file_size(target) > 0);
    EXPECT_EQ(readWholeFile(s.folder.path() / "Talk.txt"), "notes of something else");
    const std::string description = readWholeFile(s.folder.path() / "Talk 2.txt");
    EXPECT_EQ(description, PublishingText::youtubeDescription(prepare(Destination::youtube4K, s.doc->project())));
    EXPECT_NE(description.find("Talk"), std::string::npos);
}

TEST(ExportSheetModelTest, NamesAndDescriptionPaths) {
    struct Case {
        const char* name;
        ExportFormat format;
        const char* file;
    } cases[] = {
        {"Talk", ExportFormat::mp4, "Talk.mp4"},
        {"Talk", ExportFormat::gif, "Talk.gif"},
        {"a/b", ExportFormat::mp4, "a-b.mp4"},
        {"..", ExportFormat::mp4, "Untitled.mp4"},
        {"  .hidden  ", ExportFormat::mp4, "hidden.mp4"},
        {"", ExportFormat::gif, "Untitled.gif"},
        {"tab\there", ExportFormat::mp4, "tabhere.mp4"},
    };
    for (const Case& c : cases) EXPECT_EQ(ExportSheetModel::exportFileName(c.name, c.format), c.file) << c.name;
    EXPECT_EQ(ExportSheetModel::exportFileName(std::string(300, 'x'), ExportFormat::mp4).size(), 204u);

    EditorTempFolder folder;
    const fs::path video = folder.path() / "Talk.mp4";
    EXPECT_EQ(ExportSheetModel::descriptionPath(video, false), folder.path() / "Talk.txt");
    writeFileAtomically(folder.path() / "Talk.txt", "x");
    EXPECT_EQ(ExportSheetModel::descriptionPath(video, true), folder.path() / "Talk.txt") << "its own description";
    EXPECT_EQ(ExportSheetModel::descriptionPath(video, false), folder.path() / "Talk 2.txt");
    writeFileAtomically(folder.path() / "Talk 2.txt", "x");
    EXPECT_EQ(ExportSheetModel::descriptionPath(video, false), folder.path() / "Talk 3.txt");

    EXPECT_EQ(ExportSheetModel::byteCount(0), "Zero KB");
    EXPECT_EQ(ExportSheetModel::byteCount(512), "512 bytes");
    EXPECT_EQ(ExportSheetModel::byteCount(48'200), "48 KB");
    EXPECT_EQ(ExportSheetModel::byteCount(1'450'000), "1.4 MB");
    EXPECT_EQ(ExportSheetModel::byteCount(2'350'000'000), "2.35 GB");
}

TEST(ExportSheetModelTest, GifAdviceStartsAfterOneMinute) {
    Project project("Long", 120);
    project.normalize();
    ExportSettings gif;
    gif.format = ExportFormat::gif;
    const ExportPlan plan = planExport(project.look, 60, {1280, 720}, gif);
    auto warns = [&](double seconds) {
        Project p("Long", seconds);
        p.normalize();
        for (const PlanLine& line : ExportSheetModel::planLines(p, plan, {1280, 720}, gif))
            if (line.text.rfind("GIFs over a minute", 0) == 0) return true;
        return false;
    };
    EXPECT_FALSE(warns(60.0));
    EXPECT_TRUE(warns(60.1));
}

// ---- Guide sheet ------------------------------------------------------------------------

TEST(GuideSheetView, ListsEightOfTwelveStepsAndProposesANameAfterTheTitle) {
    EditorTempFolder folder;
    DocumentRig rig;
    PackageSpec spec;
    spec.duration = 30;
    for (int i = 0; i < 12; ++i) spec.cursor.push_back(clickAt(1.0 + 2.0 * i, 0.1f + 0.06f * static_cast<float>(i), 0.5f));
    rig.open(writePackage(folder.path(), spec));
    rig.settle();
    GuideSheet sheet(rig.doc, nullptr);
    sheet.show();
    const QStringList texts = visibleTexts(&sheet);
    EXPECT_TRUE(texts.contains("12 steps"));
    EXPECT_TRUE(texts.contains("and 4 more"));
    EXPECT_TRUE(texts.contains("Tip: transcribe first (Captions) to add what you said to each step."));
    EXPECT_EQ(guideSteps(*rig.doc).size(), 12u);
    EXPECT_EQ(sheet.format(), GuideExporter::Format::pdf);
    savePicture(sheet, "guide-sheet.png");

    // The open sheet follows the project: cutting away the footage after 10 s leaves 5 steps,
    // and an undo brings the twelve back.
    rig.doc->edit("Cut", std::nullopt, [](Project& p) { p.clips.front().sourceEnd = 10; });
    EXPECT_TRUE(visibleTexts(&sheet).contains("5 steps"));
    rig.doc->undo();
    EXPECT_TRUE(visibleTexts(&sheet).contains("12 steps"));

    // Markdown proposes a folder name; a cancelled dialog changes nothing.
    rig.doc->edit("Title", std::nullopt, [](Project& p) { p.publishing.title = "Onboarding"; });
    sheet.setFormat(GuideExporter::Format::markdown);
    sheet.chooseDestination();
    sheet.setFormat(GuideExporter::Format::html);
    sheet.chooseDestination();
    EXPECT_EQ(rig.dialogs->proposedNames, (std::vector<std::string>{"Onboarding guide", "Onboarding guide.html"}));
    EXPECT_FALSE(sheet.progress().has_value());
    EXPECT_FALSE(sheet.result().has_value());

    struct Count {
        std::size_t steps;
        const char* title;
        const char* more;
    } counts[] = {{0, "0 steps", ""}, {1, "1 step", ""}, {8, "8 steps", ""}, {9, "9 steps", "and 1 more"}};
    for (const Count& c : counts) {
        EXPECT_EQ(guideStepCountTitle(c.steps), c.title);
        EXPECT_EQ(guideMoreLine(c.steps), c.more);
    }
}

TEST(GuideSheetView, ARecordingWithoutStepsCannotBeExported) {
    EditorTempFolder folder;
    DocumentRig rig;
    rig.open(writePackage(folder.path(), PackageSpec{}));
    rig.settle();
    GuideSheet sheet(rig.doc, nullptr);
    sheet.show();
    EXPECT_TRUE(visibleTexts(&sheet).contains("0 steps"));
    EXPECT_TRUE(visibleTexts(&sheet).contains("This recording has no clicks or shortcuts in the kept footage."));
    QPushButton* exportButton = buttonTitled(&sheet, QString::fromUtf8("Export\u2026"));
    ASSERT_NE(exportButton, nullptr);
    EXPECT_FALSE(exportButton->isEnabled());
}

TEST(GuideSheetRun, WritesTheSampleGuideAsPdfWebPageAndMarkdown) {
    SampleDocument s(6.0, 480, 300);
    ASSERT_GE(guideSteps(*s.doc).size(), 2u);
    s.doc->edit("Title", std::nullopt, [](Project& p) { p.publishing.title = "Onboarding"; });
    const fs::path out = outputFolder() / "guide";
    std::error_code ignored;
    fs::remove_all(out, ignored);
    fs::create_directories(out);
    struct Run {
        GuideExporter::Format format;
        const char* name;
    } runs[] = {{GuideExporter::Format::pdf, "Onboarding guide.pdf"},
                {GuideExporter::Format::html, "Onboarding guide.html"},
                {GuideExporter::Format::markdown, "Onboarding guide"}};
    for (const Run& run : runs) {
        GuideSheet sheet(s.doc, nullptr);
        sheet.show();
        sheet.setFormat(run.format);
        s.dialogs->saveAnswer = out / run.name;
        buttonTitled(&sheet, QString::fromUtf8("Export\u2026"))->click();
        EXPECT_EQ(s.dialogs->proposedNames.back(), run.name);
        ASSERT_TRUE(waitFor([&] { return sheet.result().has_value() || sheet.error().has_value(); }));
        ASSERT_FALSE(sheet.error()) << *sheet.error();
        EXPECT_EQ(*sheet.result(), out / run.name);
        EXPECT_TRUE(visibleTexts(&sheet).contains(QStringLiteral("Guide saved.")));
        sheet.reportProgress(0.5);  // a late report does not bring the progress back
        EXPECT_FALSE(sheet.progress().has_value());
        // The sheet keeps the form's height; its buttons stay at the foot, where Export was.
        QApplication::processEvents();
        QPushButton* done = buttonTitled(&sheet, "Done");
        ASSERT_NE(done, nullptr);
        EXPECT_GE(done->mapTo(&sheet, QPoint(0, done->height())).y(), sheet.height() - SheetFrame::sheetPadding - 8);
        if (run.format == GuideExporter::Format::pdf) savePicture(sheet, "guide-sheet-saved.png");
    }
    // A folder of something else is never replaced: the error shows, and the next export
    // clears it as it starts.
    fs::create_directories(out / "Mine");
    writeFileAtomically(out / "Mine" / "notes.txt", "keep me");
    GuideSheet sheet(s.doc, nullptr);
    sheet.show();
    sheet.setFormat(GuideExporter::Format::markdown);
    s.dialogs->saveAnswer = out / "Mine";
    sheet.chooseDestination();
    ASSERT_TRUE(waitFor([&] { return sheet.result().has_value() || sheet.error().has_value(); }));
    ASSERT_TRUE(sheet.error().has_value());
    EXPECT_NE(sheet.error()->find("is not a guide"), std::string::npos) << *sheet.error();
    EXPECT_TRUE(visibleTexts(&sheet).contains(QString::fromStdString(*sheet.error())));
    EXPECT_EQ(readWholeFile(out / "Mine" / "notes.txt"), "keep me");
    s.dialogs->saveAnswer.reset();
    sheet.chooseDestination();  // a cancelled dialog keeps the error
    EXPECT_TRUE(sheet.error().has_value());
    s.dialogs->saveAnswer = out / "Onboarding guide";
    sheet.chooseDestination();
    EXPECT_FALSE(sheet.error().has_value());
    EXPECT_TRUE(sheet.progress().has_value());
    ASSERT_TRUE(waitFor([&] { return sheet.result().has_value(); }));

    EXPECT_EQ(readWholeFile(out / "Onboarding guide.pdf").substr(0, 5), "%PDF-");
    EXPECT_TRUE(fs::is_regular_file(out / "Onboarding guide" / "guide.md"));
    EXPECT_NE(readWholeFile(out / "Onboarding guide.html").find("<html"), std::string::npos);
}

// ---- Palette and shortcuts --------------------------------------------------------------

TEST(PaletteView, TypingRanksTheRowsAndDownStopsAtTheLast) {
    SampleDocument s(1.0, 320, 200);
    s.doc->setFlag(EditorDocument::Flag::showCommandMenu, true);
    CommandPalette palette(s.doc, {}, nullptr);
    palette.show();
    EXPECT_EQ(palette.rows().size(), 60u) << "the first 60 of 62";
    type(palette.searchField(), "zoom");
    ASSERT_EQ(palette.rows().size(), 5u);
    EXPECT_EQ(palette.rows()[0]->objectName(), "paletteRow-zoom");
    EXPECT_EQ(palette.rows()[4]->objectName(), "paletteRow-elements");
    for (int i = 0; i < 6; ++i) key(palette.searchField(), Qt::Key_Down);
    EXPECT_EQ(palette.model().index(), 4);
    key(palette.searchField(), Qt::Key_Up);
    key(palette.searchField(), Qt::Key_Up);
    key(palette.searchField(), Qt::Key_Up);
    EXPECT_EQ(palette.model().index(), 1);
    savePicture(palette, "palette-zoom.png");
    const std::size_t zooms = s.doc->project().zooms.size();
    key(palette.searchField(), Qt::Key_Return);  // Add Lens Zoom at Playhead
    EXPECT_FALSE(s.doc->showCommandMenu());
    EXPECT_EQ(s.doc->project().zooms.size(), zooms + 1);
}

TEST(ShortcutsView, ListsTheKeyGroupsAndTheGlobalHotKeys) {
    SampleDocument s(1.0, 320, 200);
    EditorTempFolder folder;
    UserDefaults defaults(folder.path() / "settings.json");
    SettingsPaths paths{folder.path(), folder.path(), folder.path(), folder.path(), folder.path()};
    AppSettings settings(defaults, paths);
    ShortcutsSheet sheet(commandCatalog(*s.doc, {}), settings, nullptr);
    sheet.show();
    const QStringList texts = visibleTexts(&sheet);
    for (const char* t : {"Edit", "Export", "File", "Playback", "View", "Recording (global)", "Restart recording"})
        EXPECT_TRUE(texts.contains(t)) << t;
    EXPECT_FALSE(texts.contains("Look"));
    EXPECT_LT(texts.indexOf("Show or Hide Masks Track"), texts.indexOf("Show or Hide Layouts Track"));
    savePicture(sheet, "shortcuts-sheet.png");
    QScrollArea* scroll = sheet.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    savePicture(sheet, "shortcuts-sheet-global.png");
}

TEST(ExportSheetRun, StartingStoresTheSettingsAsOneUndoStepEvenWhenTheSaveDialogIsCancelled) {
    SampleDocument s(1.0, 320, 200);
    const UndoHistory& undo = s.doc->undoManager();
    const std::size_t before = undo.undoCount();
    ExportSheet sheet(s.doc, false, nullptr);
    sheet.show();
    QPushButton* start = buttonTitled(&sheet, QString::fromUtf8("Export to File\u2026"));
    start->click();  // the stored defaults unchanged: nothing to record
    EXPECT_EQ(undo.undoCount(), before);
    ExportSettings changed = sheet.settings();
    changed.fps = 24;
    sheet.setSettings(changed);
    buttonTitled(&sheet, QString::fromUtf8("Export to File\u2026"))->click();
    EXPECT_EQ(undo.undoCount(), before + 1);
    EXPECT_EQ(undo.undoActionName(), "Export Settings");
    EXPECT_EQ(s.doc->project().exportDefaults.fps, 24);
    EXPECT_FALSE(sheet.progress().has_value()) << "no file chosen, no export";
    EXPECT_EQ(s.dialogs->proposedNames.size(), 2u);
}

// A project exports beside itself; the sample project, kept in the cache, exports to the
// videos folder instead, for the movie and for the guide alike.
TEST(ExportSheetRun, TheSaveDialogStartsBesideTheProjectOrInTheVideosFolderForTheSample) {
    SampleDocument s(6.0, 480, 300);
    EditorTempFolder videos;
    ScopedEnvironment videosFolder("XDG_VIDEOS_DIR", videos.path().c_str());
    const auto startFolders = [&] {
        ExportSheet exportSheet(s.doc, false, nullptr);
        exportSheet.show();
        buttonTitled(&exportSheet, QString::fromUtf8("Export to File\u2026"))->click();
        GuideSheet guideSheet(s.doc, nullptr);
        guideSheet.show();
        guideSheet.chooseDestination();
        EXPECT_FALSE(exportSheet.progress().has_value() || guideSheet.progress().has_value()) << "both cancelled";
        return std::vector(s.dialogs->startFolders.end() - 2, s.dialogs->startFolders.end());
    };
    const fs::path beside = s.doc->package().url.parent_path();
    EXPECT_EQ(startFolders(), (std::vector<fs::path>{beside, beside}));
    ScopedEnvironment cache("XDG_CACHE_HOME", s.folder.path().c_str());
    EXPECT_EQ(startFolders(), (std::vector<fs::path>{videos.path(), videos.path()}));
}

TEST(ExportSheetView, TheGuideLinkClosesTheSheetAndOpensTheGuideShortlyAfter) {
    SampleDocument s(1.0, 320, 200);
    s.doc->setFlag(EditorDocument::Flag::showExport, true);
    ExportSheet sheet(s.doc, false, nullptr);
    sheet.show();
    buttonTitled(&sheet, QString::fromUtf8("Step-by-step guide instead\u2026"))->click();
    EXPECT_FALSE(s.doc->showExport());
    EXPECT_FALSE(s.doc->showGuide());
    EXPECT_TRUE(waitFor([&] { return s.doc->showGuide(); }, 60000));
}
