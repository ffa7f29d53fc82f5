// A long run of user actions on one editor window, under a window manager: selecting on the
// timeline, Escape, switching inspector tabs and moving their sliders, edits, undo and redo from the keys, the top bar
// and the Edit menu, deleting, showing rows, opening sheets and closing them. After every step
// the inspector, the timeline, the top bar and the Edit menu must show what views built fresh
// on the same document show: a view that missed a change of state differs from a fresh one.
//
// The run is driven by a seeded generator; QM_STATE_STEPS and QM_STATE_SEED change its length
// and seed. A failure names the step, prints the steps before it and saves both pictures.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/editor/editor_top_bar.hpp"
#include "app/editor/editor_window.hpp"
#include "app/editor/preview_stage.hpp"
#include "app/editor/project_opener.hpp"
#include "app/inspector/inspector_view.hpp"
#include "app/shell/app_services.hpp"
#include "app/shell/editor_mode.hpp"
#include "app/shell/launch_switches.hpp"
#include "app/shell/main_menu.hpp"
#include "app/timeline/timeline_widget.hpp"
#include "core/settings/brand_kit_store.hpp"
#include "core/settings/user_defaults.hpp"
#include "editor/editor_document.hpp"
#include "editor/preview_engine.hpp"
#include "generated/sample_project.hpp"
#include "window_wait.hpp"

namespace qm {
namespace {

const std::filesystem::path outputDir = QM_TEST_OUTPUT_DIR;

using test::waitUntil;

// Lets queued calls, deferred deletes and repaints of the last step run.
void settle() {
    for (int i = 0; i < 4; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// What a widget tree shows, one line a visible widget: its kind and name, its text, whether
// it is checked or disabled, a slider's value. Scroll bars come and go with sizes and are left out.
void describe(const QWidget* root, const QWidget* widget, QStringList& out, int depth = 0) {
    for (const QObject* child : widget->children()) {
        const auto* w = qobject_cast<const QWidget*>(child);
        if (!w || w->isWindow() || !w->isVisibleTo(root) || qobject_cast<const QScrollBar*>(w)) continue;
        QString line = QString(depth * 2, ' ') + w->metaObject()->className() + "#" + w->objectName();
        if (const auto* label = qobject_cast<const QLabel*>(w)) line += " \"" + label->text() + "\"";
        if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
            line += " \"" + button->text() + "\" [" + button->accessibleName() + "]";
            if (button->isChecked()) line += " checked";
        }
        if (const auto* field = qobject_cast<const QLineEdit*>(w)) line += " \"" + field->text() + "\"";
        if (const auto* slider = qobject_cast<const QAbstractSlider*>(w)) line += " =" + QString::number(slider->value());
        if (!w->isEnabled()) line += " disabled";
        out << line;
        describe(root, w, out, depth + 1);
    }
}

QString describe(const QWidget* root) {
    QStringList lines;
    describe(root, root, lines);
    return lines.join('\n');
}

// The window's part of a class without its own meta-object (findChild cannot tell those apart).
template <class T>
T* partOf(QWidget* window) {
    for (QWidget* w : window->findChildren<QWidget*>())
        if (auto* part = dynamic_cast<T*>(w)) return part;
    return nullptr;
}

QString describe(const QAction* action) {
    return action->text() + (action->isEnabled() ? " (enabled)" : " (disabled)");
}

class EditorStateSequence : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(outputDir);
        folder_ = std::filesystem::temp_directory_path() / ("qm-state-sequence-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        DemoProjectOptions options;
        options.duration = 9;
        options.width = 960;
        options.height = 600;
        package_ = folder_ / "Sequence.qmproj";
        DemoProjectFactory::create(package_, options);
    }

    void TearDown() override {
        if (opener_)
            for (OpenEditor* editor : opener_->editors())
                if (auto* w = dynamic_cast<EditorWindow*>(editor)) w->closeQuietly();
        settle();
        opener_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    EditorWindow* open() {
        switches_ = std::make_unique<LaunchSwitches>(std::vector<std::string>{"quillmere"});
        opener_ = std::make_unique<ProjectOpener>(
            [this](const std::filesystem::path& p, ProjectOpener& o) -> std::unique_ptr<OpenEditor> {
                return std::make_unique<EditorWindow>(p, o, startViewOf(*switches_), nullptr, programEditorHooks());
            },
            [](const std::string&, const std::string&) {});
        auto* window = dynamic_cast<EditorWindow*>(opener_->openProject(package_));
        if (!window) return nullptr;
        window->resize(1280, 760);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_TRUE(waitUntil([&] { return window->preview().isReady() && window->preview().scene(); }, 60));
        return window;
    }

    std::filesystem::path folder_;
    std::filesystem::path package_;
    std::unique_ptr<LaunchSwitches> switches_;
    std::unique_ptr<ProjectOpener> opener_;
};

// The views of a window next to ones made now on the same document.
struct Comparison {
    QString what;
    QString shown;
    QString fresh;
};

// The lines of two descriptions from the first that differs, a few of each.
std::string firstDifference(const QString& a, const QString& b) {
    const QStringList x = a.split('\n'), y = b.split('\n');
    qsizetype i = 0;
    while (i < x.size() && i < y.size() && x[i] == y[i]) ++i;
    std::string out = "  from line " + std::to_string(i + 1) + ", shown:\n";
    for (qsizetype j = i; j < std::min(x.size(), i + 8); ++j) out += "    " + x[j].toStdString() + "\n";
    out += "  fresh:\n";
    for (qsizetype j = i; j < std::min(y.size(), i + 8); ++j) out += "    " + y[j].toStdString() + "\n";
    return out;
}

std::vector<Comparison> compareWithFreshViews(EditorWindow& window, const std::shared_ptr<EditorDocument>& document,
                                              const std::string& shotName) {
    std::vector<Comparison> differences;
    // The fresh views live in a window that is laid out and drawn but never put on the screen.
    QWidget scratch;
    scratch.setAttribute(Qt::WA_DontShowOnScreen);
    scratch.setPalette(window.palette());
    scratch.resize(window.size());

    // Inspector.
    auto* inspector = partOf<InspectorView>(&window);
    AppServices& services = AppServices::run();
    auto* freshInspector = new InspectorView(document, &scratch, {&services.brandKits(), &services.defaults(), [] {}, {}});
    freshInspector->resize(inspector->size());

    // Top bar.
    auto* topBar = partOf<EditorTopBar>(&window);
    TopBarActions topBarActions;
    topBarActions.settings = &services.settings();
    topBarActions.presets = &services.presets();
    auto* freshTopBar = new EditorTopBar(*document, topBarActions, &scratch);
    freshTopBar->resize(topBar->size());

    // Edit menu.
    auto* bar = new QMenuBar(&scratch);
    MainMenu freshMenu(bar, [&window] { return &window; });
    for (MenuCommand command : {MenuCommand::undoEdit, MenuCommand::redoEdit}) {
        const QString shown = describe(window.mainMenu()->action(command));
        const QString fresh = describe(freshMenu.action(command));
        if (shown != fresh) differences.push_back({"Edit menu", shown, fresh});
    }

    // Timeline: drawn without the pointer over it, as a fresh one is.
    TimelineWidget* timeline = window.timeline();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(timeline, &leave);
    PreviewEngine* preview = &window.preview();
    auto* freshTimeline = new TimelineWidget(
        document,
        std::make_shared<TimelineTransportCalls>([preview] { return preview->currentTime(); },
                                                 [preview] { return preview->isPlaying(); }, [](double) {}),
        &scratch);
    freshTimeline->resize(timeline->size());
    scratch.show();
    settle();
    const QString shownInspector = describe(inspector), freshInspectorText = describe(freshInspector);
    if (shownInspector != freshInspectorText) differences.push_back({"inspector", shownInspector, freshInspectorText});
    const QString shownTopBar = describe(topBar), freshTopBarText = describe(freshTopBar);
    if (shownTopBar != freshTopBarText) differences.push_back({"top bar", shownTopBar, freshTopBarText});
    const QImage shownImage = timeline->grab().toImage(), freshImage = freshTimeline->grab().toImage();
    if (shownImage != freshImage) {
        shownImage.save(QString::fromStdString((outputDir / (shotName + "-timeline-shown.png")).string()));
        freshImage.save(QString::fromStdString((outputDir / (shotName + "-timeline-fresh.png")).string()));
        differences.push_back({"timeline", "see " + QString::fromStdString(shotName) + "-timeline-shown.png",
                               QString::fromStdString(shotName) + "-timeline-fresh.png"});
    }
    return differences;
}

int fromEnvironment(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

TEST_F(EditorStateSequence, EveryViewShowsWhatAFreshViewOfTheSameDocumentShows) {
    EditorWindow* window = open();
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    EditorDocument& document = window->document();
    const std::shared_ptr<EditorDocument> shared = document.shared_from_this();
    QWidget* keys = window->stage()->view();
    TimelineWidget* timeline = window->timeline();
    auto* inspector = partOf<InspectorView>(window);
    auto* topBar = partOf<EditorTopBar>(window);
    ASSERT_TRUE(inspector && topBar);

    const int steps = fromEnvironment("QM_STATE_STEPS", 300);
    std::mt19937 random(static_cast<std::uint32_t>(fromEnvironment("QM_STATE_SEED", 35)));
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };

    auto clickTimeline = [&](double x, double y) {
        QTest::mouseClick(timeline, Qt::LeftButton, Qt::NoModifier, QPoint(int(x), int(y)));
    };
    auto topBarButton = [&](const char* name) {
        for (auto* b : topBar->findChildren<QAbstractButton*>())
            if (b->accessibleName() == name) return b;
        return static_cast<QAbstractButton*>(nullptr);
    };
    auto openAndClose = [&](const std::function<void()> open, const char* sheet) {
        open();
        if (!waitUntil([&] { return window->findChild<QDialog*>(sheet) != nullptr; }, 10)) return;
        settle();
        window->findChild<QDialog*>(sheet)->reject();
    };

    struct Action {
        const char* name;
        int weight;
        std::function<void()> run;
    };
    const std::vector<Action> actions = {
        {"select a zoom", 4,
         [&] {
             auto& tl = timeline->controller();
             const auto zooms = tl.outputZooms(tl.mapper());
             if (zooms.empty()) return;
             const auto& span = zooms[pick(int(zooms.size()))].second;
             clickTimeline(tl.geometry.x((span.start + span.end) / 2), TimelineGeometry::zoomTop + 20);
         }},
        {"select a clip", 3,
         [&] {
             auto& tl = timeline->controller();
             const auto m = tl.mapper();
             const auto& starts = m.outputStarts();
             if (starts.size() < 2) return;
             const int i = pick(int(starts.size()) - 1);
             clickTimeline(tl.geometry.x((starts[i] + starts[i + 1]) / 2), TimelineGeometry::clipTop + 45);
         }},
        {"Escape", 4, [&] { QTest::keyClick(keys, Qt::Key_Escape); }},
        {"click a rail tab", 3,
         [&] {
             auto buttons = inspector->findChildren<QAbstractButton*>("railButton");
             if (!buttons.empty()) QTest::mouseClick(buttons[pick(int(buttons.size()))], Qt::LeftButton);
         }},
        {"move an inspector slider", 3,
         [&] {
             // One of the tab's sliders, moved by a page from the keyboard: an edit made in the
             // inspector, which the timeline, the top bar and the menu must follow.
             std::vector<QAbstractSlider*> shown;
             for (auto* slider : inspector->findChildren<QAbstractSlider*>())
                 if (!qobject_cast<QScrollBar*>(slider) && slider->isVisible() && slider->isEnabled())
                     shown.push_back(slider);
             if (shown.empty()) return;
             QAbstractSlider* slider = shown[pick(int(shown.size()))];
             slider->setFocus();
             QTest::keyClick(slider, pick(2) ? Qt::Key_PageUp : Qt::Key_PageDown);
         }},
        {"Z adds a zoom", 2, [&] { QTest::keyClick(keys, Qt::Key_Z); }},
        {"C cuts", 2, [&] { QTest::keyClick(keys, Qt::Key_C); }},
        {"Shift+Right", 2, [&] { QTest::keyClick(keys, Qt::Key_Right, Qt::ShiftModifier); }},
        {"Home", 1, [&] { QTest::keyClick(keys, Qt::Key_Home); }},
        {"Delete", 2, [&] { QTest::keyClick(keys, Qt::Key_Delete); }},
        {"Ctrl+Z", 2, [&] { QTest::keyClick(keys, Qt::Key_Z, Qt::ControlModifier); }},
        {"Ctrl+Shift+Z", 2, [&] { QTest::keyClick(keys, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }},
        {"top bar Undo", 2, [&] { QTest::mouseClick(topBarButton("Undo"), Qt::LeftButton); }},
        {"top bar Redo", 2, [&] { QTest::mouseClick(topBarButton("Redo"), Qt::LeftButton); }},
        {"Edit > Undo", 1, [&] { window->mainMenu()->action(MenuCommand::undoEdit)->trigger(); }},
        {"Edit > Redo", 1, [&] { window->mainMenu()->action(MenuCommand::redoEdit)->trigger(); }},
        {"a row key", 2, [&] { QTest::keyClick(keys, Qt::Key(Qt::Key_1 + pick(4))); }},
        {"open and close the command menu", 1,
         [&] { openAndClose([&] { QTest::keyClick(keys, Qt::Key_K, Qt::ControlModifier); }, "sheet-palette"); }},
        {"open and close the export sheet", 1,
         [&] {
             openAndClose([&] { QTest::mouseClick(window->findChild<QAbstractButton*>("exportButton"), Qt::LeftButton); },
                          "sheet-export");
         }},
    };
    std::vector<int> weights;
    for (const Action& a : actions) weights.push_back(a.weight);
    std::discrete_distribution<int> choose(weights.begin(), weights.end());

    std::vector<std::string> done;
    for (int step = 1; step <= steps; ++step) {
        const Action& action = actions[choose(random)];
        done.push_back(std::to_string(step) + ". " + action.name);
        action.run();
        settle();
        const std::string shot = "state-sequence-step-" + std::to_string(step);
        const auto differences = compareWithFreshViews(*window, shared, shot);
        if (!differences.empty()) {
            window->grab().save(QString::fromStdString((outputDir / (shot + ".png")).string()));
            std::string history;
            for (std::size_t i = done.size() > 12 ? done.size() - 12 : 0; i < done.size(); ++i)
                history += "  " + done[i] + "\n";
            std::string report;
            for (const Comparison& d : differences)
                report += "--- " + d.what.toStdString() + ":\n" + firstDifference(d.shown, d.fresh);
            FAIL() << "After step " << step << " (" << action.name << ") the window shows a state the document "
                   << "no longer has.\nLast steps:\n" << history << report;
        }
    }
    window->grab().save(QString::fromStdString((outputDir / "state-sequence-end.png").string()));
}

}  // namespace
}  // namespace qm
