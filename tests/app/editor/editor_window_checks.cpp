// The editor window on a real X display: the sample project opens, plays, and shows the
// styled frame the export draws; keys, the layout, launch switches and the notice banner
// work as a person would use them. Screenshots go to build/test-output/editor-window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAction>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
#include <QWindow>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <thread>

#include "app/editor/ai_magic_command.hpp"
#include "app/editor/ai_magic_views.hpp"
#include "app/editor/editor_dialogs.hpp"
#include "app/editor/editor_top_bar.hpp"
#include "app/editor/notice_banner.hpp"
#include "app/editor/editor_window.hpp"
#include "app/editor/preview_stage.hpp"
#include "app/editor/project_opener.hpp"
#include "app/editor/timeline_toolbar.hpp"
#include "app/look/file_dialogs.hpp"
#include "app/inspector/inspector_view.hpp"
#include "app/shell/app_services.hpp"
#include "app/shell/editor_mode.hpp"
#include "app/shell/launch_switches.hpp"
#include "app/timeline/timeline_widget.hpp"
#include "core/package/file_io.hpp"
#include "core/settings/app_settings.hpp"
#include "core/settings/user_defaults.hpp"
#include "editor/editor_document.hpp"
#include "editor/file_commands.hpp"
#include "editor/preview_engine.hpp"
#include "generated/sample_project.hpp"
#include "render/compositor.hpp"
#include "render/gpu_context.hpp"
#include "platform/media/sequential_frame_reader.hpp"
#include "support/file_size_limit.hpp"
#include "support/layout_faults.hpp"
#include "support/skips.hpp"
#include "support/vision_fixtures.hpp"
#include "window_wait.hpp"

namespace qm {
namespace {

const std::filesystem::path outputDir = QM_TEST_OUTPUT_DIR;

using test::waitUntil;

void pump(double seconds) {
    waitUntil([] { return false; }, seconds);
}

// The mean difference of two images of one size, 0 … 255.
double meanDifference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32).scaled(x.size());
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col])) +
                   std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    return sum / (3.0 * x.width() * x.height());
}

class EditorWindowChecks : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::filesystem::create_directories(outputDir);
        folder_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                            ("qm-window-checks-" + std::to_string(::getpid())));
        std::filesystem::create_directories(*folder_);
        // The sample at a smaller size and length than the real one: quicker to decode and
        // draw, with the same script up to 9 s.
        DemoProjectOptions options;
        options.duration = 9;
        options.width = 960;
        options.height = 600;
        DemoProjectFactory::create(*folder_ / "Sample Project.qmproj", options);
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        std::filesystem::remove_all(*folder_, ignored);
        delete folder_;
    }

    // A fresh copy of the sample package, so every test starts from the same project.
    std::filesystem::path freshPackage(const std::string& name) {
        const auto target = *folder_ / (name + ".qmproj");
        std::filesystem::remove_all(target);
        std::filesystem::copy(*folder_ / "Sample Project.qmproj", target, std::filesystem::copy_options::recursive);
        return target;
    }

    EditorWindow* open(const std::filesystem::path& package, const std::vector<std::string>& switches = {},
                       std::shared_ptr<EditorDesktop> desktop = nullptr) {
        std::vector<std::string> arguments{"quillmere"};
        arguments.insert(arguments.end(), switches.begin(), switches.end());
        switches_ = std::make_unique<LaunchSwitches>(arguments);
        opener_ = std::make_unique<ProjectOpener>(
            [this, desktop](const std::filesystem::path& p, ProjectOpener& o) -> std::unique_ptr<OpenEditor> {
                return std::make_unique<EditorWindow>(p, o, startViewOf(*switches_), desktop, programEditorHooks());
            },
            [](const std::string&, const std::string&) {});
        auto* window = dynamic_cast<EditorWindow*>(opener_->openProject(package));
        if (window) {
            window->resize(1440, 860);
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
            EXPECT_TRUE(waitUntil([&] { return window->preview().isReady() && window->preview().scene(); }, 30));
        }
        return window;
    }

    // The first window placed at `geometry` and closed, then two more opened through the same
    // opener, shown: the second opens where the first closed, the third would cover it.
    std::pair<EditorWindow*, EditorWindow*> twoAfterOneClosedAt(const std::string& name,
                                                                const std::function<QRect(EditorWindow&)>& geometry) {
        EditorWindow* first = open(freshPackage(name));
        if (!first) return {};
        first->setGeometry(geometry(*first));
        pump(0.3);
        first->closeQuietly();
        pump(0.2);
        std::vector<EditorWindow*> shown;
        for (const char* suffix : {" 2", " 3"}) {
            opener_->openProject(freshPackage(name + suffix));
            auto* window = dynamic_cast<EditorWindow*>(opener_->editors().back());
            if (!window || !QTest::qWaitForWindowExposed(window)) return {};
            shown.push_back(window);
        }
        pump(0.5);
        return {shown[0], shown[1]};
    }

    void TearDown() override {
        if (opener_)
            for (OpenEditor* editor : opener_->editors())
                if (auto* w = dynamic_cast<EditorWindow*>(editor)) w->closeQuietly();
        pump(0.1);
        opener_.reset();
    }

    static void save(QWidget* window, const std::string& name) {
        const QImage shot = window->grab().toImage();
        EXPECT_TRUE(shot.save(QString::fromStdString((outputDir / name).string())));
    }
    // The whole display, sheets and menus included.
    static void saveScreen(const std::string& name) {
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        EXPECT_TRUE(shot.save(QString::fromStdString((outputDir / name).string())));
    }

    static std::filesystem::path* folder_;
    std::unique_ptr<LaunchSwitches> switches_;
    std::unique_ptr<ProjectOpener> opener_;
};

std::filesystem::path* EditorWindowChecks::folder_ = nullptr;

// The frame the export draws at output time t, at the given size.
QImage exportFrame(const RenderScene& scene, const RecordingAssets& assets, double t, int width, int height) {
    const double source = scene.mapper.sourceAtOutput(t).time;
    auto read = [&](const std::optional<RecordingManifest::VideoTrack>& track) -> PixelBufferRef {
        auto url = assets.urlForVideo(track);
        if (!url) return nullptr;
        SequentialFrameReader reader(*url);
        auto frame = reader.frameAtOrBefore(source);
        return frame ? frame->pixels : nullptr;
    };
    Compositor compositor(*GpuContext::shared(), RenderQuality::quality, assets.package().url);
    auto image = compositor.renderImage(scene, t, width, height, read(assets.manifest().tracks.screen),
                                        read(assets.manifest().tracks.camera));
    return image ? *image : QImage();
}

TEST_F(EditorWindowChecks, TheSampleProjectPlaysAndShowsTheExportedFrames) {
    EditorWindow* window = open(freshPackage("Playing"));
    ASSERT_NE(window, nullptr);
    PreviewEngine& preview = window->preview();
    ASSERT_NE(GpuContext::shared(), nullptr);
    preview.play();
    ASSERT_TRUE(preview.isPlaying());
    for (double mark : {2.0, 7.0}) {
        ASSERT_TRUE(waitUntil([&] { return preview.requestedTime() >= mark; }, 30)) << "playback reaches " << mark;
        preview.pause();
        preview.seek(mark);
        // Frames are drawn off the UI thread: one asked for while playing may still arrive first.
        ASSERT_TRUE(waitUntil([&] { return preview.frameTime() == mark; }, 10));
        pump(0.2);
        const std::string stem = "window-" + std::to_string(static_cast<int>(mark)) + "s";
        save(window, stem + ".png");
        const QImage shown = preview.frame();
        shown.save(QString::fromStdString((outputDir / (stem + "-preview.png")).string()));
        const QImage expected = exportFrame(*preview.scene(), *preview.assets(), mark, shown.width(), shown.height());
        expected.save(QString::fromStdString((outputDir / (stem + "-export.png")).string()));
        ASSERT_FALSE(expected.isNull());
        EXPECT_LT(meanDifference(shown, expected), 3.0) << "the preview draws what the export draws at " << mark;
        preview.play();
    }
    preview.pause();
}

TEST_F(EditorWindowChecks, KeysEditThePlayheadAndTheProject) {
    EditorWindow* window = open(freshPackage("Keys"));
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    QWidget* target = window->stage()->view();
    PreviewEngine& preview = window->preview();
    EditorDocument& document = window->document();

    QTest::keyClick(target, Qt::Key_End);
    EXPECT_DOUBLE_EQ(preview.currentTime(), preview.duration());
    QTest::keyClick(target, Qt::Key_Home);
    EXPECT_DOUBLE_EQ(preview.currentTime(), 0);
    for (int i = 0; i < 3; ++i) QTest::keyClick(target, Qt::Key_Right);
    EXPECT_NEAR(preview.requestedTime(), 3.0 / 60, 1e-9) << "quick presses add up";
    QTest::keyClick(target, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_NEAR(preview.currentTime(), 1.0 + 3.0 / 60, 1e-9);

    // "z" adds a zoom at the playhead, and the Edit menu names it.
    document.edit("Clear Zooms", std::nullopt, [](Project& p) { p.zooms.clear(); });
    preview.seek(5.0);
    QTest::keyClick(target, Qt::Key_Z);
    pump(0.1);
    ASSERT_EQ(document.project().zooms.size(), 1u);
    EXPECT_LE(document.project().zooms[0].start, 5.0);
    EXPECT_EQ(window->undoAction()->text(), "Undo Add Zoom");

    // "1" shows the layouts row: the timeline grows by 42 points and the stage gives them up.
    pump(0.1);
    const int timelineBefore = window->timeline()->height();
    const int stageBefore = window->stage()->height();
    QTest::keyClick(target, Qt::Key_1);
    pump(0.2);
    EXPECT_EQ(window->timeline()->height(), timelineBefore + 42);
    EXPECT_EQ(window->stage()->height(), stageBefore - 42) << window->height();
    QTest::keyClick(target, Qt::Key_1);
    pump(0.2);
    EXPECT_EQ(window->timeline()->height(), timelineBefore);

    // Alt reaches the timeline the moment it is pressed and released, without a pointer move.
    QTest::keyPress(target, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_TRUE(window->timeline()->controller().optionHeld);
    QTest::keyRelease(target, Qt::Key_Alt, Qt::NoModifier);
    EXPECT_FALSE(window->timeline()->controller().optionHeld);

    // Space plays and pauses.
    QTest::keyClick(target, Qt::Key_Space);
    EXPECT_TRUE(preview.isPlaying());
    QTest::keyClick(target, Qt::Key_Space);
    EXPECT_FALSE(preview.isPlaying());

    // Typing into a text field never reaches the commands, and Ctrl+Z there undoes the
    // document's step (the field writes through as it is typed in).
    InspectorView* inspector = nullptr;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (auto* view = dynamic_cast<InspectorView*>(w)) inspector = view;
    ASSERT_NE(inspector, nullptr);
    for (auto* b : inspector->findChildren<QToolButton*>("railButton"))
        if (b->text() == "Publish") b->click();
    pump(0.1);
    QLineEdit* field = nullptr;
    for (auto* f : inspector->findChildren<QLineEdit*>())  // the video title: the project's name shows
        if (f->isVisible() && f->placeholderText().toStdString() == document.project().name) field = f;
    ASSERT_NE(field, nullptr);
    const std::string titleBefore = document.project().publishing.title;
    const std::size_t zooms = document.project().zooms.size();
    field->setFocus();
    QTest::keyClicks(field, "zc");
    pump(0.1);
    EXPECT_EQ(document.project().zooms.size(), zooms) << "z typed into a field adds no zoom";
    EXPECT_NE(document.project().publishing.title, titleBefore);
    const std::string typed = document.project().publishing.title;
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    pump(0.1);
    EXPECT_EQ(document.project().publishing.title, titleBefore) << "Ctrl+Z in the field undoes the typing step";
    EXPECT_EQ(field->text().toStdString(), titleBefore);
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    pump(0.1);
    EXPECT_EQ(document.project().publishing.title, typed);
    save(window, "window-keys.png");
}

TEST_F(EditorWindowChecks, AWindowOpensWithTheSizeAndPlaceTheLastOneClosedWith) {
    EditorWindow* first = open(freshPackage("Frame"));
    ASSERT_NE(first, nullptr);
    first->setGeometry(60, 50, 1180, 720);
    pump(0.3);
    const QRect closedAt = first->geometry();
    first->closeQuietly();
    pump(0.2);
    opener_->openProject(freshPackage("Frame 2"));
    auto* second = dynamic_cast<EditorWindow*>(opener_->editors().back());
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second));
    EXPECT_EQ(second->geometry(), closedAt);
}

TEST_F(EditorWindowChecks, AFirstWindowOnAScreenSmallerThanItsSizeKeepsItsFrameOnTheScreen) {
    // No window closed before: the window takes its default size, as large as this
    // 1280 x 800 screen, and the window manager's title bar and border come on top of that.
    AppServices::run().defaults().remove("editorWindowFrame");
    switches_ = std::make_unique<LaunchSwitches>(std::vector<std::string>{"quillmere"});
    opener_ = std::make_unique<ProjectOpener>(
        [this](const std::filesystem::path& p, ProjectOpener& o) -> std::unique_ptr<OpenEditor> {
            return std::make_unique<EditorWindow>(p, o, startViewOf(*switches_), nullptr, programEditorHooks());
        },
        [](const std::string&, const std::string&) {});
    auto* window = dynamic_cast<EditorWindow*>(opener_->openProject(freshPackage("Small Screen")));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QRect area = window->screen()->availableGeometry();
    ASSERT_LT(area.height(), 900) << "the check needs a screen lower than the default window";
    const bool framed = waitUntil([&] { return window->frameGeometry() != window->geometry(); }, 10);
    if (!framed) QM_SKIP_WITHOUT("display", "no window manager frames the window");
    EXPECT_TRUE(waitUntil([&] { return area.contains(window->frameGeometry()); }, 10))
        << "frame " << window->frameGeometry().y() << "+" << window->frameGeometry().height() << " on a screen of "
        << area.height();
    EXPECT_GE(window->height(), window->minimumHeight());
    pump(0.3);
    saveScreen("window-default-frame.png");
}

// A window remembered half off the screen (moved there, or closed on a larger screen) opens
// whole on it, frame and all.
TEST_F(EditorWindowChecks, AWindowRememberedOffTheScreenOpensWholeOnIt) {
    EditorWindow* first = open(freshPackage("Off"));
    ASSERT_NE(first, nullptr);
    const QRect area = first->screen()->availableGeometry();
    first->setGeometry(area.x() + 113, area.y() + 80, area.width() - 60, area.height() - 40);
    pump(0.3);
    first->closeQuietly();
    pump(0.2);
    opener_->openProject(freshPackage("Off 2"));
    auto* second = dynamic_cast<EditorWindow*>(opener_->editors().back());
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second));
    EXPECT_TRUE(waitUntil([&] { return area.contains(second->frameGeometry()); }, 5))
        << "window at " << second->frameGeometry().x() << "," << second->frameGeometry().y() << " "
        << second->frameGeometry().width() << "x" << second->frameGeometry().height();
    saveScreen("editor-remembered-off-screen.png");
}

TEST_F(EditorWindowChecks, ANewTakesWindowStepsAsideFromTheOneAlreadyOpen) {
    // The next window opens where the last one closed; the one after it would cover it.
    const auto [second, third] = twoAfterOneClosedAt("Cascade", [](EditorWindow&) { return QRect(100, 60, 1100, 700); });
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(second->geometry().topLeft(), QPoint(100, 60));
    EXPECT_EQ(third->geometry().topLeft(), QPoint(128, 88));
    EXPECT_EQ(third->size(), second->size());
    saveScreen("editor-cascade.png");
}

// On a screen the editor fills (a laptop's), the next window steps aside a little smaller
// instead of running off the screen's edge with its Export button.
TEST_F(EditorWindowChecks, ANewWindowBesideOneThatFillsTheScreenStaysWholeOnIt) {
    QRect area;
    const auto [second, third] = twoAfterOneClosedAt("Filling", [&area](EditorWindow& first) {
        area = first.screen()->availableGeometry();
        const QRect outer = first.frameGeometry(), inner = first.geometry();
        return area.adjusted(inner.left() - outer.left(), inner.top() - outer.top(), inner.right() - outer.right(),
                             inner.bottom() - outer.bottom());
    });
    ASSERT_NE(third, nullptr);
    EXPECT_NE(third->geometry().topLeft(), second->geometry().topLeft());
    EXPECT_TRUE(area.contains(third->frameGeometry()))
        << "window at " << third->frameGeometry().x() << "," << third->frameGeometry().y() << " "
        << third->frameGeometry().width() << "x" << third->frameGeometry().height();
    saveScreen("editor-cascade-full-screen.png");
}

// Writes what layoutFaults found, one EXPECT per fault, naming where it was seen.
void expectNoLayoutFaults(const QWidget* root, const std::string& where) {
    for (const std::string& fault : test::layoutFaults(root)) ADD_FAILURE() << where << ": " << fault;
}

// Every inspector page, sheet, menu and question of the editor at the window's minimum size,
// under the test services' window manager: no text cut off and no missing glyph. Each is
// saved as gallery-*.png for a person to look at too.
TEST_F(EditorWindowChecks, EveryPageSheetAndMenuFitsAtTheMinimumWindowSize) {
    EditorWindow* window = open(freshPackage("Gallery"));
    ASSERT_NE(window, nullptr);
    window->resize(window->minimumSize());
    // The window manager answers the resize in its own time.
    ASSERT_TRUE(waitUntil([&] { return window->size() == window->minimumSize(); }, 10));
    pump(0.3);
    EditorDocument& document = window->document();

    for (const auto& [tab, name] : EnumStrings<InspectorTab>::names) {
        document.setInspectorTab(tab);
        pump(0.3);
        const std::string where = "inspector " + std::string(name);
        save(window, "gallery-" + std::string(name) + ".png");
        expectNoLayoutFaults(window, where);
        // The page's end, scrolled into view.
        for (auto* area : window->findChild<InspectorView*>()->findChildren<QScrollArea*>())
            if (area->isVisible()) area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        pump(0.2);
        save(window, "gallery-" + std::string(name) + "-end.png");
    }

    for (const EditorSheetEntry& sheet : editorSheets) {
        const QString name = QString("sheet-") + sheet.key;
        document.setFlag(sheet.flag, true);
        ASSERT_TRUE(waitUntil([&] {
            auto* dialog = window->findChild<QDialog*>(name);
            return dialog && dialog->isVisible();
        }, 5)) << sheet.key;
        pump(0.5);
        auto* dialog = window->findChild<QDialog*>(name);
        saveScreen(std::string("gallery-sheet-") + sheet.key + ".png");
        expectNoLayoutFaults(dialog, std::string("sheet ") + sheet.key);
        // A sheet lies wholly on the screen, its title bar included.
        EXPECT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(dialog->frameGeometry())) << sheet.key;
        dialog->reject();
        ASSERT_TRUE(waitUntil([&] { return !document.flag(sheet.flag); }, 5)) << sheet.key;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The toolbar's menus, photographed while open.
    for (const char* menu : {"Add callout", "Tidy up"}) {
        QAbstractButton* pill = nullptr;
        for (auto* b : window->toolbar()->findChildren<QAbstractButton*>())
            if (b->accessibleName() == menu) pill = b;
        ASSERT_NE(pill, nullptr) << menu;
        bool seen = false;
        int ticksShown = 0;
        // The menu runs its own event loop: look for it from a timer until it has been up for a few
        // ticks (painted), however long the machine takes to show it.
        QTimer poll;
        poll.setInterval(100);
        QObject::connect(&poll, &QTimer::timeout, window, [&] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (seen || !popup || !popup->isVisible() || ++ticksShown < 3) return;
            saveScreen(std::string("gallery-menu-") + (menu[0] == 'A' ? "callout" : "tidy") + ".png");
            for (QAction* action : popup->actions()) {
                if (!action->isSeparator()) {
                    EXPECT_FALSE(action->icon().isNull()) << menu << ": " << action->text().toStdString();
                }
            }
            seen = true;
            popup->close();
        });
        poll.start();
        QTest::mouseClick(pill, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return seen; }, 10)) << menu;
        poll.stop();
        pump(0.2);
    }

    // The AI consent question.
    const auto question = AIMagicCommand::consentQuestion("https://ai.example.com/");
    auto box = QtEditorDialogs::questionBox(window, question.message, question.informative,
                                            {question.confirm, question.cancel});
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    pump(0.4);
    saveScreen("gallery-ai-consent.png");
    expectNoLayoutFaults(box.get(), "AI consent");
    EXPECT_GE(box->width(), 420) << "the explanation reads as a paragraph, not a narrow column";
    box->close();
}

TEST_F(EditorWindowChecks, LayoutOfTheStageAndTheCompactToolbar) {
    EditorWindow* window = open(freshPackage("Layout"));
    ASSERT_NE(window, nullptr);
    PreviewStage* stage = window->stage();
    // The preview sits 28 points in from the sides, 22 from the top and 62 from the bottom.
    const QRect view = stage->view()->geometry();
    EXPECT_EQ(view.left(), 28);
    EXPECT_EQ(view.top(), 22);
    EXPECT_EQ(stage->width() - view.right() - 1, 28);
    EXPECT_EQ(stage->height() - view.bottom() - 1, 62);

    window->resize(1360, 860);
    pump(0.3);
    ASSERT_EQ(window->toolbar()->width(), 1360);
    EXPECT_FALSE(window->toolbar()->isCompact());
    window->resize(1359, 860);
    pump(0.3);
    EXPECT_TRUE(window->toolbar()->isCompact());
    save(window, "window-compact.png");
}

// With every timeline row shown, the tab rail keeps its nine 60 × 50 buttons apart even at the
// window's smallest size; when it is too short for them it scrolls under the wheel, and a tab
// chosen elsewhere is scrolled into view.
TEST_F(EditorWindowChecks, TheTabRailKeepsItsButtonsAndScrollsWhenTheWindowIsShort) {
    const struct {
        int width, height;
        const char* picture;
    } sizes[] = {{1100, 700, "rail-minimum"}, {1440, 900, "rail-default"}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.picture);
        EditorWindow* window = open(freshPackage(size.picture));
        ASSERT_NE(window, nullptr);
        EditorDocument& document = window->document();
        document.setVisibleTracks({ExtraTrack::layouts, ExtraTrack::masks, ExtraTrack::callouts, ExtraTrack::keystrokes});
        window->resize(size.width, size.height);
        ASSERT_TRUE(waitUntil([&] { return window->size() == QSize(size.width, size.height); }, 10));
        pump(0.3);
        ASSERT_EQ(window->timeline()->controller().rows().size(), 4u);  // with clips and zooms, six rows

        std::vector<QToolButton*> buttons;
        for (auto* b : window->findChildren<QToolButton*>("railButton")) buttons.push_back(b);
        ASSERT_EQ(buttons.size(), 9u);
        QWidget* content = buttons.front()->parentWidget();
        QWidget* shown = content->parentWidget();  // the part of the rail on screen
        auto top = [content](QWidget* b) { return b->mapTo(content, QPoint(0, 0)).y(); };
        EXPECT_GE(top(buttons.front()), 10);
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            EXPECT_EQ(buttons[i]->size(), QSize(60, 50)) << buttons[i]->text().toStdString();
            if (i > 0) {
                EXPECT_GE(top(buttons[i]) - (top(buttons[i - 1]) + 50), 2) << buttons[i]->text().toStdString();
            }
        }
        save(window, std::string(size.picture) + ".png");

        // The wheel over the rail brings "Publish" fully into view; a click on it chooses it.
        QToolButton* publish = buttons.back();
        const QRect onScreen(shown->mapToGlobal(QPoint(0, 0)), shown->size());
        auto whole = [&] { return onScreen.contains(QRect(publish->mapToGlobal(QPoint(0, 0)), publish->size())); };
        QProcess::execute("xdotool", {"mousemove", QString::number(onScreen.center().x()),
                                      QString::number(onScreen.center().y())});
        for (int turn = 0; turn < 20 && !whole(); ++turn) {
            QProcess::execute("xdotool", {"click", "5"});
            waitUntil(whole, 1);
        }
        ASSERT_TRUE(whole());
        const QPoint centre = publish->mapToGlobal(publish->rect().center());
        QProcess::execute("xdotool", {"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"});
        EXPECT_TRUE(waitUntil([&] { return document.inspectorTab() == InspectorTab::publish; }, 10));
        EXPECT_TRUE(publish->isChecked());
        save(window, std::string(size.picture) + "-publish.png");

        // Back at the top, the Publish tab chosen by a command scrolls into view again.
        QProcess::execute("xdotool", {"mousemove", QString::number(onScreen.center().x()),
                                      QString::number(onScreen.center().y())});
        for (int turn = 0; turn < 20; ++turn) QProcess::execute("xdotool", {"click", "4"});
        ASSERT_TRUE(waitUntil([&] { return buttons.front()->mapToGlobal(QPoint(0, 0)).y() >= onScreen.top(); }, 10));
        document.setInspectorTab(InspectorTab::background);
        document.setInspectorTab(InspectorTab::publish);
        EXPECT_TRUE(waitUntil(whole, 10));
        window->closeQuietly();
        pump(0.2);
    }
}

TEST_F(EditorWindowChecks, TheExportSheetOpensFromTheLaunchSwitchAfterAMoment) {
    EditorWindow* window = open(freshPackage("Sheet"), {"--sheet", "export"});
    ASSERT_NE(window, nullptr);
    auto sheet = [&] { return window->findChild<QDialog*>("sheet-export"); };
    // Opening the window took some time already; the sheet follows 0.6 s after it was built.
    EXPECT_TRUE(waitUntil([&] { return sheet() && sheet()->isVisible(); }, 2));
    EXPECT_TRUE(window->document().showExport());
    pump(0.3);
    saveScreen("window-export-sheet.png");
    sheet()->reject();
    pump(0.1);
    EXPECT_FALSE(window->document().showExport()) << "closing the sheet clears its flag";
}

TEST_F(EditorWindowChecks, ButtonsOpenTheirSheets) {
    EditorWindow* window = open(freshPackage("Buttons"));
    ASSERT_NE(window, nullptr);
    struct Case {
        const char* button;
        const char* sheet;
    };
    for (const Case& c : {Case{"exportButton", "sheet-export"}, Case{"copyButton", "sheet-clipboard"}}) {
        auto* button = window->findChild<QAbstractButton*>(c.button);
        ASSERT_NE(button, nullptr) << c.button;
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return window->findChild<QDialog*>(c.sheet) != nullptr; }, 2)) << c.sheet;
        window->findChild<QDialog*>(c.sheet)->reject();
        pump(0.1);
    }
    EXPECT_FALSE(window->document().showExport());
    EXPECT_FALSE(window->document().exportToClipboardRequested());
}

TEST_F(EditorWindowChecks, TheNoticeShowsAndGoesAwayByItself) {
    EditorWindow* window = open(freshPackage("Notice"));
    ASSERT_NE(window, nullptr);
    window->document().setNotice("Frame copied to the clipboard.");
    pump(0.3);
    NoticeBanner* banner = window->noticeBanner();
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_NEAR(banner->geometry().center().x(), window->centralWidget()->width() / 2, 2);
    EXPECT_EQ(banner->geometry().top(), 58);
    save(window, "window-notice.png");
    EXPECT_TRUE(waitUntil([&] { return !window->document().notice(); }, 6));
    EXPECT_FALSE(banner->isVisible());
}

TEST_F(EditorWindowChecks, ANoticeRaisedUnderASheetWaitsForTheSheetToClose) {
    EditorWindow* window = open(freshPackage("Notice under sheet"));
    ASSERT_NE(window, nullptr);
    window->openSheet("export");
    QDialog* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = window->findChild<QDialog*>("sheet-export")) && sheet->isVisible(); }, 5));
    window->document().setNotice("Removed 3 filler words.");
    pump(6);  // longer than a notice lasts
    EXPECT_EQ(window->document().notice(), "Removed 3 filler words.") << "no time passes while the sheet covers it";
    sheet->reject();
    pump(0.3);
    EXPECT_TRUE(window->noticeBanner()->isVisible());
    EXPECT_TRUE(waitUntil([&] { return !window->document().notice(); }, 30)) << "then it goes by itself";
}

TEST_F(EditorWindowChecks, TheCutOutTellsOnceWhenTheCameraShowsNobody) {
    // A camera that shows an empty wall and nothing moving: the cut-out finds nobody.
    const auto package = freshPackage("Cut-out");
    testing::writeMovie(package / "recording" / "camera.mov", 960, 540, 10, 140, [](int) {
        QImage wall(960, 540, QImage::Format_ARGB32_Premultiplied);
        wall.fill(QColor(150, 140, 120));
        return wall;
    });
    EditorWindow* window = open(package);
    ASSERT_NE(window, nullptr);
    EditorDocument& document = window->document();
    document.edit("Remove Background", std::nullopt, [](Project& p) { p.look.camera.cutout = true; });
    const std::string text = "No person found in the camera; showing the whole picture";
    PreviewEngine& preview = window->preview();
    const bool told = waitUntil(
        [&] {
            if (!preview.isPlaying()) {
                preview.seek(0);
                preview.play();
            }
            return document.notice() == text;
        },
        180);
    preview.pause();
    EXPECT_TRUE(told);
    document.setNotice(std::nullopt);
    preview.seek(0);
    preview.play();
    pump(3);
    preview.pause();
    EXPECT_NE(document.notice(), text) << "told once";
    // The Camera panel says so as long as the cut-out is on.
    const QString sentence = "No person was found in the camera picture, so the whole picture shows.";
    const auto panelSays = [&] {
        for (QLabel* label : window->findChildren<QLabel*>())
            if (label->text() == sentence && label->isVisible()) return true;
        return false;
    };
    document.setInspectorTab(InspectorTab::camera);
    EXPECT_TRUE(waitUntil(panelSays, 5));
    document.edit("Remove Background", std::nullopt, [](Project& p) { p.look.camera.cutout = false; });
    EXPECT_TRUE(waitUntil([&] { return !panelSays(); }, 5));
}

TEST_F(EditorWindowChecks, ThePresetsMenuCreatesExportsAndImportsPresets) {
    EditorWindow* window = open(freshPackage("Presets"));
    ASSERT_NE(window, nullptr);
    QAbstractButton* presets = nullptr;
    for (auto* b : window->findChildren<QAbstractButton*>())
        if (b->text() == "Presets") presets = b;
    ASSERT_NE(presets, nullptr);
    auto openMenu = [&]() -> QMenu* {
        QTest::mouseClick(presets, Qt::LeftButton);
        QMenu* menu = nullptr;
        waitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }, 5);
        return menu;
    };
    auto titles = [](QMenu* menu) {
        std::vector<std::string> out;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) out.push_back(a->text().toStdString());
        return out;
    };
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(titles(menu), (std::vector<std::string>{"Create new preset\u2026", "Import\u2026"}));
    // "Create new preset…" asks for a name with "Create" and "Cancel".
    std::vector<std::string> buttons;
    QTimer::singleShot(0, [&] {
        waitUntil([] { return QApplication::activeModalWidget() != nullptr; }, 5);
        QWidget* prompt = QApplication::activeModalWidget();
        ASSERT_NE(prompt, nullptr);
        auto* field = prompt->findChild<QLineEdit*>("textField");
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->placeholderText(), "Preset name");
        field->setText("Window check look");
        for (auto* b : prompt->findChildren<QPushButton*>()) buttons.push_back(b->text().toStdString());
        for (auto* b : prompt->findChildren<QPushButton*>())
            if (b->text() == "Create") b->click();
    });
    for (QAction* a : menu->actions())
        if (a->text() == "Create new preset\u2026") a->trigger();
    menu->close();
    EXPECT_EQ(buttons, (std::vector<std::string>{"Create", "Cancel"}));
    menu = openMenu();
    ASSERT_NE(menu, nullptr);
    const auto withPreset = titles(menu);
    menu->close();
    EXPECT_NE(std::find(withPreset.begin(), withPreset.end(), "Window check look"), withPreset.end());
    EXPECT_NE(std::find(withPreset.begin(), withPreset.end(), "Export"), withPreset.end());
    EXPECT_EQ(withPreset.back(), "Import\u2026");
}

TEST_F(EditorWindowChecks, KeepingWritesAThumbnailOfTheEditedVideo) {
    const auto package = freshPackage("Thumbnail");
    EditorWindow* window = open(package);
    ASSERT_NE(window, nullptr);
    window->document().edit("Aspect Ratio", std::nullopt, [](Project& p) { p.look.aspect = AspectMode::wide; });
    ASSERT_TRUE(waitUntil([&] { return window->preview().scene()->project.look.aspect == AspectMode::wide; }, 20));
    window->document().keep();
    // Drawn and written on a worker after the save.
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(package / "thumbnail.jpg"); }, 60));
    QImage thumbnail(QString::fromStdString((package / "thumbnail.jpg").string()));
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_EQ(thumbnail.size(), QSize(640, 360));
}

// Answers the modal questions as they come up, in order, by the text of a button.
class DialogAnswers {
public:
    explicit DialogAnswers(std::vector<QString> answers) : answers_(std::move(answers)) {
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || answers_.empty()) return;
            const QString answer = answers_.front();
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == answer) {
                    answers_.erase(answers_.begin());
                    asked_.push_back(box->text());
                    if (inspect) inspect(*box);
                    button->click();
                    return;
                }
            }
        });
        timer_.start();
    }
    const std::vector<QString>& asked() const { return asked_; }
    // Called with each box just before it is answered.
    std::function<void(QMessageBox&)> inspect;

private:
    std::vector<QString> answers_;
    std::vector<QString> asked_;
    QTimer timer_;
};

class TrashDesktop : public EditorDesktop {
public:
    explicit TrashDesktop(bool works) : works_(works) {}
    void setClipboardText(const std::string&) override {}
    void setClipboardImage(const QImage&) override {}
    bool moveToTrash(const std::filesystem::path& path) override {
        trashed.push_back(path);
        return works_;
    }
    bool showInFiles(const std::filesystem::path&) override { return works_; }
    bool openFile(const std::filesystem::path&) override { return works_; }
    std::vector<std::filesystem::path> trashed;

private:
    bool works_;
};

TEST_F(EditorWindowChecks, AFailedMoveToTheTrashIsReportedAndTheWindowStays) {
    auto desktop = std::make_shared<TrashDesktop>(false);
    const auto package = freshPackage("Untrashable");
    EditorWindow* window = open(package, {}, desktop);
    ASSERT_NE(window, nullptr);
    {
        DialogAnswers answers({"Move to Trash", "OK"});
        window->moveProjectToTrash();
        pump(0.3);
        ASSERT_EQ(answers.asked().size(), 2u);
        EXPECT_EQ(answers.asked()[1].toStdString().rfind("The project couldn't be moved to the Trash.", 0), 0u);
    }
    EXPECT_EQ(desktop->trashed.size(), 1u);
    EXPECT_TRUE(window->isVisible()) << "nothing looks gone that is not";
    EXPECT_FALSE(window->document().project().isKept);
    EXPECT_EQ(opener_->editors().size(), 1u);
    // The same through the keep-or-trash question when closing.
    {
        DialogAnswers answers({"Move to Trash", "OK"});
        window->close();
        pump(0.3);
        EXPECT_EQ(answers.asked().front(), "Do you want to keep this recording?");
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(desktop->trashed.size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(package / "project.json"));
}

// A project that cannot be written when its window closes (a full disk) keeps its window
// open, unless the person chooses to lose the changes.
TEST_F(EditorWindowChecks, AProjectThatCannotBeSavedKeepsItsWindowUnlessTheChangesAreGivenUp) {
    const auto package = freshPackage("Unwritable");
    EditorWindow* window = open(package);
    ASSERT_NE(window, nullptr);
    const std::string onDisk = readWholeFile(package / "project.json");
    std::vector<std::string> faults{"not asked"};
    QImage alert;  // saved once files may grow again
    {
        testing::FileSizeLimit full(16);
        DialogAnswers answers({"Keep", "Cancel"});
        answers.inspect = [&](QMessageBox& box) {
            if (box.text() == "Do you want to keep this recording?") return;
            faults = test::layoutFaults(&box);
            alert = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        };
        EXPECT_FALSE(window->close());
        ASSERT_EQ(answers.asked().size(), 2u);
        EXPECT_EQ(answers.asked()[0], "Do you want to keep this recording?");
        EXPECT_EQ(answers.asked()[1].toStdString().rfind("The project couldn't be saved. Cannot write", 0), 0u)
            << answers.asked()[1].toStdString();
    }
    EXPECT_EQ(faults, std::vector<std::string>{});
    EXPECT_TRUE(alert.save(QString::fromStdString((outputDir / "alert-close-unsaved.png").string())));
    pump(0.2);
    EXPECT_TRUE(window->isVisible());
    const QWidget* dot = window->findChild<QWidget*>("savedDot");
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->toolTip().toStdString(), "Not saved: the last save failed. Ctrl+S tries again.");
    EXPECT_EQ(opener_->editors().size(), 1u);
    EXPECT_EQ(readWholeFile(package / "project.json"), onDisk);

    // Still full: the kept project's save fails again, and this time the changes are given up.
    {
        testing::FileSizeLimit full(16);
        DialogAnswers answers({"Close Without Saving"});
        EXPECT_TRUE(window->close());
        EXPECT_EQ(answers.asked().size(), 1u);
    }
    pump(0.3);
    EXPECT_TRUE(opener_->editors().empty());
    EXPECT_EQ(readWholeFile(package / "project.json"), onDisk);

    // A kept project unchanged since its last save has nothing to lose: it closes unasked.
    EditorWindow* unchanged = open(freshPackage("Unchanged"));
    ASSERT_NE(unchanged, nullptr);
    ASSERT_TRUE(unchanged->document().keep());
    {
        testing::FileSizeLimit full(16);
        DialogAnswers answers({"Cancel"});
        EXPECT_TRUE(unchanged->close());
        EXPECT_TRUE(answers.asked().empty());
    }
}

// On a desktop with no file manager, Show in Files says so and where the project is, in an
// alert that shows the whole of that long message.
TEST_F(EditorWindowChecks, WithNoFileManagerTheAlertSaysWhereTheProjectIsInFull) {
    auto desktop = std::make_shared<TrashDesktop>(false);
    EditorWindow* window = open(freshPackage("Nowhere to show"), {}, desktop);
    ASSERT_NE(window, nullptr);
    DialogAnswers answers({"OK"});
    std::vector<std::string> faults;
    answers.inspect = [&](QMessageBox& box) {
        faults = test::layoutFaults(&box);
        saveScreen("alert-no-file-manager.png");
    };
    showInFilesOrSay(window->document(), window->document().package().url);
    pump(0.2);
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].toStdString(),
              "No file manager could show \u201CNowhere to show.qmproj\u201D. It is in " +
                  window->document().package().url.parent_path().string() + ".");
    EXPECT_EQ(faults, std::vector<std::string>{});
}

// Calls `ready` once with the file dialog in front and its detail view, when the view lists
// at least `rows` entries of its folder, or after a minute with what it lists then.
class FileDialogWatch {
public:
    FileDialogWatch(int rows, std::function<void(QFileDialog&, QTreeView&)> ready) {
        waited_.start();
        poll_.setInterval(50);
        QObject::connect(&poll_, &QTimer::timeout, [this, rows, ready = std::move(ready)] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            auto* details = dialog ? dialog->findChild<QTreeView*>("treeView") : nullptr;
            if (!details || !details->isVisible()) return;
            if (details->model()->rowCount(details->rootIndex()) < rows && waited_.elapsed() < 60000)
                return;  // the folder is still being read
            poll_.stop();
            pump(0.2);
            ready(*dialog, *details);
        });
        poll_.start();
    }

private:
    QElapsedTimer waited_;
    QTimer poll_;
};

// The names of the first column's entries, in the view's order.
std::vector<std::string> listedNames(const QTreeView& details) {
    std::vector<std::string> names;
    for (int row = 0; row < details.model()->rowCount(details.rootIndex()); ++row)
        names.push_back(details.model()->index(row, 0, details.rootIndex()).data().toString().toStdString());
    return names;
}

// Qt's own file dialog, where the desktop offers none, shows a file's size, type and date
// whole rather than cut short in its default narrow columns.
TEST_F(EditorWindowChecks, TheSaveDialogShowsTheFilesColumnsWhole) {
    const auto folder = *folder_ / "Exports";
    std::filesystem::create_directories(folder);
    writeFileAtomically(folder / "Sample Project.mp4", std::string(3 << 20, 'x'));
    std::vector<std::string> listed, cut;
    FileDialogWatch watch(1, [&](QFileDialog& dialog, QTreeView& details) {
        listed = listedNames(details);
        const QFontMetrics metrics(details.font());
        for (int column = 0; column < 4 && !listed.empty(); ++column) {
            const QString text = details.model()->index(0, column, details.rootIndex()).data().toString();
            if (metrics.horizontalAdvance(text) > details.header()->sectionSize(column) - 8)
                cut.push_back(text.toStdString());
        }
        saveScreen("file-dialog-save.png");
        dialog.reject();
    });
    const QString chosen =
        chooseFileToSave(nullptr, "Export", QString::fromStdString((folder / "Sample Project.mp4").string()),
                         "MPEG-4 movie (*.mp4)");
    EXPECT_TRUE(chosen.isEmpty()) << "cancelled";
    EXPECT_EQ(listed, std::vector<std::string>{"Sample Project.mp4"});
    EXPECT_EQ(cut, std::vector<std::string>{});
}

// Opening a project: the chooser lists folders, and double-clicking a project package opens
// that project instead of going into the package as into a folder.
TEST_F(EditorWindowChecks, DoubleClickingAProjectInTheOpenDialogChoosesIt) {
    const auto folder = *folder_ / "Projects to open";
    std::filesystem::create_directories(folder / "Talk.qmproj" / "recording");
    std::filesystem::create_directories(folder / "Older takes");
    writeFileAtomically(folder / "notes.txt", "not a project");
    std::vector<std::string> listed;
    FileDialogWatch watch(2, [&](QFileDialog& dialog, QTreeView& details) {
        listed = listedNames(details);
        saveScreen("file-dialog-open-project.png");
        const auto found = std::find(listed.begin(), listed.end(), "Talk.qmproj");
        if (found == listed.end()) {
            dialog.reject();
            return;
        }
        const QModelIndex package = details.model()->index(int(found - listed.begin()), 0, details.rootIndex());
        const QPoint at = details.visualRect(package).center();
        QTest::mouseClick(details.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(details.viewport(), Qt::LeftButton, {}, at);
        // A dialog that went into the package instead stays open: end it, and the answer says so.
        QTimer::singleShot(10000, &dialog, [&dialog] { dialog.reject(); });
    });
    const QString chosen = chooseProjectToOpen(nullptr, "Open Project", QString::fromStdString(folder.string()));
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"Older takes", "Talk.qmproj"})) << "folders only";
    EXPECT_EQ(chosen.toStdString(), (folder / "Talk.qmproj").string());
}

// Choosing a video, music or picture starts in the desktop's folder for that kind when there
// is one, else in the home folder: never in the folder the program happened to start from.
TEST_F(EditorWindowChecks, OpenDialogsStartWhereThatKindOfFileIsKept) {
    const auto videos = *folder_ / "My Videos";
    std::filesystem::create_directories(videos);
    const std::filesystem::path dirs = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString();
    ASSERT_NE(dirs.string().find(std::filesystem::temp_directory_path().string()), std::string::npos)
        << "the run's own configuration folder, not the user's";
    writeFileAtomically(dirs / "user-dirs.dirs", "XDG_VIDEOS_DIR=\"" + videos.string() + "\"\n");
    auto startedIn = [](const QString& folder) {
        QString shown;
        FileDialogWatch watch(0, [&](QFileDialog& dialog, QTreeView&) {
            shown = dialog.directory().absolutePath();
            dialog.reject();
        });
        chooseFileToOpen(nullptr, "Create Project from Video", folder, "Videos (*.mp4)");
        return shown.toStdString();
    };
    EXPECT_EQ(startedIn(usualFolder(UsualFolder::videos)), videos.string());
    std::filesystem::remove(videos);
    EXPECT_EQ(usualFolder(UsualFolder::videos), QDir::homePath()) << "a Videos folder that is gone";
    EXPECT_EQ(startedIn(QString()), QDir::homePath().toStdString());
    std::filesystem::remove(dirs / "user-dirs.dirs");
}

TEST_F(EditorWindowChecks, MovingToTheTrashClosesTheWindow) {
    auto desktop = std::make_shared<TrashDesktop>(true);
    EditorWindow* window = open(freshPackage("Trashed"), {}, desktop);
    ASSERT_NE(window, nullptr);
    DialogAnswers answers({"Move to Trash"});
    window->moveProjectToTrash();
    pump(0.3);
    EXPECT_EQ(desktop->trashed.size(), 1u);
    EXPECT_TRUE(opener_->editors().empty());
}

TEST_F(EditorWindowChecks, StillsShowTheTimeAskedForNotTheFrameOnScreen) {
    EditorWindow* window = open(freshPackage("Stills"));
    ASSERT_NE(window, nullptr);
    PreviewEngine& preview = window->preview();
    preview.seek(0);
    pump(0.5);  // the frame of 0 s is on screen
    auto still = preview.snapshot(2.5, 640);  // deep in the first zoom
    ASSERT_TRUE(still);
    EXPECT_EQ(still->width(), 640);
    const QImage expected = exportFrame(*preview.scene(), *preview.assets(), 2.5, still->width(), still->height());
    const QImage atZero = exportFrame(*preview.scene(), *preview.assets(), 0.0, still->width(), still->height());
    EXPECT_LT(meanDifference(*still, expected), 3.0);
    EXPECT_GT(meanDifference(*still, atZero), 10.0) << "0 s and 2.5 s look different in the sample";
}

TEST_F(EditorWindowChecks, TheSeedSwitchFillsTheProjectAsOneStep) {
    EditorWindow* window = open(freshPackage("Seeded"), {"--seed-features", "--tab", "captions", "--seek", "4.5"});
    ASSERT_NE(window, nullptr);
    const Project& project = window->document().project();
    EXPECT_EQ(project.chapters.size(), 3u) << "the chapter at 11 s lies past the end of this 9-second sample";
    ASSERT_EQ(project.masks.size(), 1u);
    EXPECT_EQ(project.masks[0].regions.size(), 1u);
    EXPECT_TRUE(project.brand.lowerThirdEnabled);
    EXPECT_EQ(window->undoAction()->text(), "Undo Seed");
    EXPECT_TRUE(window->document().visibleTracks().count(ExtraTrack::masks));
    EXPECT_EQ(window->document().inspectorTab(), InspectorTab::captions);
    // The inspector shows that tab: its rail button is the checked one.
    std::vector<std::string> checked;
    for (auto* b : window->findChildren<QToolButton*>("railButton"))
        if (b->isChecked()) checked.push_back(b->text().toStdString());
    EXPECT_EQ(checked, std::vector<std::string>{"Captions"});
    EXPECT_TRUE(waitUntil([&] { return std::abs(window->preview().currentTime() - 4.5) < 1e-9; }, 3));
    pump(0.5);
    save(window, "window-seeded.png");
}

// The level of what the sound server plays, recorded from its default sink for `seconds`.
// The sound plays on its own thread, so the wait need not run the event loop.
double recordedLevel(double seconds) {
    const QString file = QString::fromStdString((outputDir / "recorded.raw").string());
    QProcess::execute("bash", {"-c", QString("timeout %1 parec -d rec_sink.monitor --format=s16le --rate=48000 "
                                             "--channels=2 --latency-msec=50 > '%2'")
                                         .arg(seconds)
                                         .arg(file)});
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return -1;
    const QByteArray data = in.readAll();
    const auto* samples = reinterpret_cast<const qint16*>(data.constData());
    const qsizetype count = data.size() / 2;
    double sum = 0;
    for (qsizetype i = 0; i < count; ++i) sum += double(samples[i]) * samples[i];
    return count == 0 ? 0 : std::sqrt(sum / count) / 32768.0;
}

TEST_F(EditorWindowChecks, PlayingIsHeardAndPausingIsSilent) {
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) QM_SKIP_WITHOUT("sound", "no sound server in this run");
    EditorWindow* window = open(freshPackage("Sound"));
    ASSERT_NE(window, nullptr);
    PreviewEngine& preview = window->preview();
    pump(2);  // the derived sound is made once; its rebuild would restart the sound
    preview.seek(4);
    preview.play();
    const double playing = recordedLevel(2.5);
    preview.pause();
    pump(0.3);
    const double paused = recordedLevel(1.0);
    EXPECT_GT(playing, 0.01) << "the sample's voice and system sound";
    EXPECT_LT(paused, 0.001);
}

double levelOf(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return -1;
    const QByteArray data = in.readAll();
    const auto* samples = reinterpret_cast<const qint16*>(data.constData());
    const qsizetype count = data.size() / 2;
    double sum = 0;
    for (qsizetype i = 0; i < count; ++i) sum += double(samples[i]) * samples[i];
    return count == 0 ? 0 : std::sqrt(sum / count) / 32768.0;
}

// At twice the speed the sound still plays (stretched, not silent) and the playhead, which
// follows the sound being heard, moves two seconds per second.
TEST_F(EditorWindowChecks, AtTwiceTheSpeedTheSoundPlaysAndThePlayheadKeepsPace) {
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) QM_SKIP_WITHOUT("sound", "no sound server in this run");
    EditorWindow* window = open(freshPackage("Fast"));
    ASSERT_NE(window, nullptr);
    PreviewEngine& preview = window->preview();
    pump(2);
    preview.setPlaybackRate(2);
    preview.seek(0.5);
    pump(0.2);
    const QString file = QString::fromStdString((outputDir / "recorded-fast.raw").string());
    QProcess recorder;
    recorder.start("bash", {"-c", QString("timeout 1.6 parec -d rec_sink.monitor --format=s16le --rate=48000 "
                                          "--channels=2 --latency-msec=50 > '%1'")
                                      .arg(file)});
    ASSERT_TRUE(recorder.waitForStarted());
    preview.play();
    pump(0.5);  // the sound has begun
    // The playhead follows the sound heard, so on busy cores a stalled sound stream holds it
    // back: it may fall behind twice the wall clock but never run ahead of it, and within a few
    // one-second looks it must keep twice the pace once the sound flows. A look that could reach
    // the end of the short sample starts over from the beginning.
    bool keptPace = false;
    for (int look = 0; look < 8 && !keptPace; ++look) {
        if (preview.currentTime() > preview.duration() - 2.5) {
            preview.seek(0.5);
            pump(0.5);
        }
        const double from = preview.currentTime();
        QElapsedTimer clock;
        clock.start();
        pump(1.0);
        const double moved = preview.currentTime() - from;
        const double wall = clock.elapsed() / 1000.0;
        EXPECT_LE(moved, 2 * wall + 0.25) << "look " << look;
        keptPace = std::abs(moved - 2 * wall) <= 0.25;
        if (look == 0) recorder.waitForFinished(5000);
    }
    preview.pause();
    EXPECT_GT(levelOf(file), 0.01);
    EXPECT_TRUE(keptPace) << "the playhead never moved two seconds per second";
}

TEST_F(EditorWindowChecks, TheDemoLaunchOpensTheSampleProjectInAWindow) {
    QProcess program;
    QStringList arguments{"--demo"};
    program.setProgram(QString(QM_BIN_DIR) + "/quillmere");
    program.setArguments(arguments);
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", QString::fromStdString(folder_->string()));
    env.insert("XDG_CACHE_HOME", QString::fromStdString((*folder_ / "cache").string()));
    env.insert("QT_QPA_PLATFORM", "xcb");
    // Its own session folder, so the launch never hands over to another running instance.
    const auto runtime = *folder_ / "runtime";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
    program.setProcessEnvironment(env);
    program.start();
    ASSERT_TRUE(program.waitForStarted(5000));
    // The sample project is made first, in the user's own cache folder, not the shared temporary
    // one; on a busy machine that takes a while, under a progress window of the same title.
    const auto made = *folder_ / "cache" / "quillmere" / "Sample Project.qmproj" / "project.json";
    EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(made); }, 180)) << made;
    // Then the editor opens on it: a shown window of the program titled with the project's name,
    // as wide as an editor is (the progress window is a small one).
    const auto editorShown = [&] {
        QProcess search;
        search.start("xdotool", {"search", "--onlyvisible", "--pid", QString::number(program.processId()), "--name",
                                 "^Sample Project$"});
        search.waitForFinished(5000);
        for (const QByteArray& id : search.readAllStandardOutput().split('\n')) {
            if (id.trimmed().isEmpty()) continue;
            QProcess geometry;
            geometry.start("xdotool", {"getwindowgeometry", "--shell", QString::fromLatin1(id.trimmed())});
            geometry.waitForFinished(5000);
            for (const QByteArray& line : geometry.readAllStandardOutput().split('\n'))
                if (line.startsWith("WIDTH=") && line.mid(6).toInt() >= 800) return true;
        }
        return false;
    };
    EXPECT_TRUE(waitUntil(editorShown, 120)) << "a window titled with the project's name";
    // It plays with the Space key: the screen, at rest once the window has settled (two
    // pictures of it in a row alike), moves on after Space.
    QProcess::execute("xdotool", {"search", "--name", "^Sample Project$", "windowactivate", "--sync"});
    const auto shot = [] {
        QApplication::processEvents();
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    };
    QImage rest = shot();
    EXPECT_TRUE(waitUntil(
        [&] {
            QImage now = shot();
            const bool alike = !now.isNull() && now == rest;
            rest = std::move(now);
            return alike;
        },
        120))
        << "the editor never came to rest";
    QProcess::execute("xdotool", {"key", "space"});
    QImage playing;
    EXPECT_TRUE(waitUntil(
        [&] {
            playing = shot();
            return !playing.isNull() && playing != rest;
        },
        60))
        << "nothing on the screen moved after Space";
    playing.save(QString::fromStdString((outputDir / "demo-launch.png").string()));
    EXPECT_EQ(program.state(), QProcess::Running);
    program.terminate();
    if (!program.waitForFinished(5000)) {
        program.kill();
        program.waitForFinished(5000);
    }
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// The toolbar's AI magic button runs the command on the open project: it shows the command's
// progress while it works and ends with the service's answer as the window's notice. Here
// the service is a loopback address where nothing listens, so the answer is the failure.
TEST_F(EditorWindowChecks, TheAIMagicButtonRunsTheCommandAndReportsItsEnd) {
    AppServices::run().settings().defaults().set("aiMagicConsent", true);
    qputenv("QUILLMERE_API_URL", "http://127.0.0.1:9");
    EditorWindow* window = open(freshPackage("Magic"));
    ASSERT_NE(window, nullptr);
    auto* button = window->findChild<AIMagicButton*>("aiMagicButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->model().text(), "AI magic");
    const auto zoomsBefore = window->document().project().zooms;
    save(window->toolbar(), "ai-magic-idle.png");
    const QRect pill = button->pillRect().toRect();
    QTest::mouseClick(button->childAt(pill.center()), Qt::LeftButton);
    EXPECT_TRUE(button->model().working());
    save(window, "ai-magic-working.png");
    ASSERT_TRUE(waitUntil([&] { return !window->document().aiStatus().has_value(); }, 20));
    EXPECT_FALSE(button->model().working());
    ASSERT_TRUE(window->document().notice().has_value());
    EXPECT_FALSE(window->document().notice()->empty());
    EXPECT_EQ(window->document().project().zooms, zoomsBefore);
    EXPECT_FALSE(window->document().undoManager().canUndo());
    qunsetenv("QUILLMERE_API_URL");
    AppServices::run().settings().defaults().remove("aiMagicConsent");
}

}  // namespace
}  // namespace qm
