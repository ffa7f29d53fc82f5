#include "app/shell/check_own_capture.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

#include "app/controls/floating_panel.hpp"
#include "app/controls/picker_model.hpp"
#include "app/editor/editor_window.hpp"
#include "app/editor/project_opener.hpp"
#include "app/look/dark_style.hpp"
#include "app/shell/app_services.hpp"
#include "app/shell/check_mic.hpp"
#include "app/shell/console_line.hpp"
#include "app/shell/editor_mode.hpp"
#include "app/shell/launch_switches.hpp"
#include "app/shell/own_windows.hpp"
#include "core/capture/capture_error.hpp"
#include "core/capture/capture_target.hpp"
#include "core/settings/app_settings.hpp"
#include "generated/sample_project.hpp"
#include "platform/capture/screen_source.hpp"

namespace qm {

std::vector<std::uint8_t> thumbnailBytes(const QImage& image) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return {};
    const QImage small = image.convertToFormat(QImage::Format_RGB32)
                             .scaled(96, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(96 * 64 * 3);
    for (int y = 0; y < small.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(small.constScanLine(y));
        for (int x = 0; x < small.width(); ++x) {
            bytes.push_back(static_cast<std::uint8_t>(qRed(row[x])));
            bytes.push_back(static_cast<std::uint8_t>(qGreen(row[x])));
            bytes.push_back(static_cast<std::uint8_t>(qBlue(row[x])));
        }
    }
    return bytes;
}

double imageDetail(const QImage& image) {
    const std::vector<std::uint8_t> bytes = thumbnailBytes(image);
    if (bytes.empty()) return 0;
    double mean = 0;
    for (std::uint8_t b : bytes) mean += b;
    mean /= static_cast<double>(bytes.size());
    double squares = 0;
    for (std::uint8_t b : bytes) squares += (b - mean) * (b - mean);
    return std::sqrt(squares / static_cast<double>(bytes.size()));
}

double thumbnailDifference(const QImage& first, const QImage& second, const std::optional<QRect>& region) {
    const QRect whole = region.value_or(first.rect());
    const int dx = std::min(whole.width() / 4, 24);
    const int dy = std::min(whole.height() / 4, 24);
    const QRect shrunk = whole.adjusted(dx, dy, -dx, -dy);
    const QRect a = shrunk & first.rect();
    const QRect b = shrunk & second.rect();
    if (a.isEmpty() || b.isEmpty()) return -1;
    const std::vector<std::uint8_t> ta = thumbnailBytes(first.copy(a));
    const std::vector<std::uint8_t> tb = thumbnailBytes(second.copy(b));
    if (ta.empty() || ta.size() != tb.size()) return -1;
    double sum = 0;
    for (std::size_t i = 0; i < ta.size(); ++i) sum += std::abs(static_cast<int>(ta[i]) - static_cast<int>(tb[i]));
    return sum / static_cast<double>(ta.size());
}

namespace {

// Lets the window system show and paint what was asked for.
void pumpEvents(double seconds) {
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents();
        ::usleep(10'000);
    } while (timer.elapsed() < static_cast<qint64>(seconds * 1000));
}

// A probe standing for a recording control: a floating panel filled with one colour,
// centred vertically on `around` and `offsetX` points off its centre.
std::unique_ptr<FloatingPanel> makeProbePanel(const QColor& color, int offsetX, const QRect& around) {
    auto panel = std::make_unique<FloatingPanel>(10);
    panel->resize(260, 110);
    auto* fill = new QWidget(panel.get());
    fill->setGeometry(0, 0, 260, 110);
    fill->setAutoFillBackground(true);
    QPalette palette = fill->palette();
    palette.setColor(QPalette::Window, color);
    fill->setPalette(palette);
    const QPoint centre = around.center();
    panel->orderFront(QPoint(centre.x() - 130 + offsetX, centre.y() - 55));
    return panel;
}

QImage imageOf(const PixelBuffer& picture) {
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(image.scanLine(y), picture.row(y), static_cast<std::size_t>(picture.width) * 4);
    return image;
}

// One still through the filter a recording would use, `rect` large at `scale`. A display
// filter is brought up to date with the windows on screen now, as a recording's filter is
// while it runs, so control panels that appeared after it was made stay out too.
QImage captureStill(ScreenSource& screen, ResolvedTarget target, const std::optional<Rect2>& sourceRect,
                    const QRect& rect, double scale, bool showOwnWindows) {
    if (target.filter.kind == ContentFilter::Kind::display) {
        target.filter = displayFilter(screen.loadShareableContent(), target.filter.displayID, false, showOwnWindows,
                                      OwnProcess{::getpid(), ownControlWindowNumbers()});
        target.sourceRect = sourceRect;
    }
    std::unique_ptr<FrameSource> frames = screen.openFrames(target);
    // A capture that leaves windows out keeps each window's picture off screen; the
    // program's windows paint themselves afresh into theirs before the still is taken.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible()) widget->repaint();
    std::shared_ptr<PixelBuffer> picture = frames->grabIfChanged();
    if (!picture) throw CaptureError::noContent("The screen gave no picture.");
    // The still is the picture once the windows are done painting: no more than a small
    // animation (a button's shimmer) changing over three looks in a row. A busy machine
    // takes longer to get there; a minute is the limit.
    QImage image = imageOf(*picture);
    QElapsedTimer waited;
    waited.start();
    for (int settled = 0; settled < 3 && waited.elapsed() < 60'000;) {
        pumpEvents(0.15);
        std::shared_ptr<PixelBuffer> changed = frames->grabIfChanged();
        if (!changed) {
            ++settled;
            continue;
        }
        QImage next = imageOf(*changed);
        const double difference = thumbnailDifference(image, next, std::nullopt);
        settled = difference >= 0 && difference < 0.5 ? settled + 1 : 0;
        image = std::move(next);
    }
    const QSize size(static_cast<int>(rect.width() * scale), static_cast<int>(rect.height() * scale));
    if (image.size() != size) image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

void writePNG(const QImage& image, const std::filesystem::path& path) {
    image.save(QString::fromStdString(path.string()), "PNG");  // a file that cannot be made is skipped
}

std::string diff1(double value) { return consoleNumber(value, 1); }

void runOwnCaptureCheck(const std::filesystem::path& folder, AppSettings& settings, const CheckPrinter& print) {
    if (QGuiApplication::platformName() != "xcb") throw CaptureError::permissionDenied();
    std::unique_ptr<ScreenSource> screen = openX11Screen();  // permissionDenied without an X server
    std::filesystem::create_directories(folder);
    ShareableContent content = screen->loadShareableContent();
    if (content.displays.empty()) throw CaptureError::targetNotFound("A display");
    const ShareableDisplay display = content.displays.front();
    const std::uint32_t displayID = display.displayID;
    const double scale = display.scale > 0 ? display.scale : 1.0;

    const QRect screenFrame(static_cast<int>(display.frame.x), static_cast<int>(display.frame.y),
                            static_cast<int>(display.frame.width), static_cast<int>(display.frame.height));

    DemoProjectFactory::Options options;
    options.duration = 14.0;
    options.width = 1600;
    options.height = 1000;
    options.fps = 30;
    options.includeCamera = options.includeMic = options.includeSystemAudio = options.includeKeystrokes = true;
    const std::filesystem::path package = folder / "Own Capture Check.qmproj";
    DemoProjectFactory::create(package, options);

    // The check's own opener: an editor that cannot open is reported as a line, not in a
    // modal alert nobody would answer.
    const LaunchSwitches& switches = LaunchSwitches::current();
    ProjectOpener opener(
        [&switches](const std::filesystem::path& path, ProjectOpener& owner) -> std::unique_ptr<OpenEditor> {
            return std::make_unique<EditorWindow>(path, owner, startViewOf(switches), nullptr, programEditorHooks());
        },
        [](const std::string&, const std::string&) {},
        [](std::unique_ptr<OpenEditor> closed) {
            if (auto* window = dynamic_cast<EditorWindow*>(closed.get())) {
                closed.release();
                window->deleteLater();
            }
        },
        true);
    opener.openProject(package);
    const std::vector<OpenEditor*> editors = opener.editors();
    auto* window = editors.empty() ? nullptr : dynamic_cast<EditorWindow*>(editors.back());
    if (!window) throw CaptureError::targetNotFound("The editor");

    // 1040 × 660 points in the middle of the screen, or the window's smallest size where
    // its controls need more.
    const QSize editorSize =
        QSize(1040, 660).expandedTo(window->minimumSize()).expandedTo(window->minimumSizeHint());
    const QRect plannedRect(screenFrame.x() + (screenFrame.width() - editorSize.width()) / 2,
                            screenFrame.y() + (screenFrame.height() - editorSize.height()) / 2, editorSize.width(),
                            editorSize.height());
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setGeometry(plannedRect);
    window->show();
    window->raise();
    pumpEvents(0.1);
    const auto windowNumber = static_cast<std::uint64_t>(window->winId());
    if (windowNumber == 0 || windowNumber > UINT32_MAX) throw CaptureError::targetNotFound("The editor window on screen");
    const auto editorID = static_cast<std::uint32_t>(windowNumber);

    std::unique_ptr<FloatingPanel> early = makeProbePanel(QColor(255, 55, 95), -170, plannedRect);
    pumpEvents(2.0);
    // Where the window stands now: controls laid out late (on a busy machine, after the
    // window was placed) can make it wider than planned, and the window manager then keeps
    // its centre. The window's and the display's pictures are compared over this rectangle.
    const QRect editorRect = window->geometry();
    const Rect2 sourceRect{static_cast<double>(editorRect.x() - screenFrame.x()),
                           static_cast<double>(editorRect.y() - screenFrame.y()),
                           static_cast<double>(editorRect.width()), static_cast<double>(editorRect.height())};

    // The editor window alone.
    content = screen->loadShareableContent();
    const ResolvedTarget windowTarget = resolveCaptureTarget(content, CaptureTarget::window(editorID), false, true,
                                                             OwnProcess{::getpid(), ownControlWindowNumbers()});
    const QImage windowImage = captureStill(*screen, windowTarget, std::nullopt, editorRect, scale, true);
    writePNG(windowImage, folder / "own-window.png");
    print("OWN_WINDOW_TARGET size=" + std::to_string(windowImage.width()) + "x" + std::to_string(windowImage.height()) +
          " detail=" + diff1(imageDetail(windowImage)));

    // The picker's window list.
    for (const bool on : {false, true}) {
        settings.setShowSelfInRecordings(on);
        std::vector<ShareableWindow> windows;
        try {
            windows = screen->loadShareableContent().windows;
        } catch (const std::exception&) {
        }
        bool listed = false;
        for (const WindowEntry& entry : windowEntries(windows, ::getpid(), settings.showSelfInRecordings(),
                                                      ownControlWindowNumbers()))
            listed = listed || entry.id == editorID;
        print(std::string("OWN_PICKER setting=") + (on ? "on" : "off") + " editorListed=" + (listed ? "true" : "false"));
    }

    // The display, with the editor's windows left out and then shown.
    const auto regionOf = [&](const QWidget& panel) {
        const QRect frame = panel.frameGeometry();
        return QRect(static_cast<int>((frame.x() - editorRect.x()) * scale),
                     static_cast<int>((frame.y() - editorRect.y()) * scale), static_cast<int>(frame.width() * scale),
                     static_cast<int>(frame.height() * scale));
    };
    for (const bool on : {false, true}) {
        const ResolvedTarget displayTarget =
            resolveCaptureTarget(screen->loadShareableContent(), CaptureTarget::display(displayID), false, on,
                                 OwnProcess{::getpid(), ownControlWindowNumbers()});
        std::unique_ptr<FloatingPanel> late = makeProbePanel(QColor(64, 200, 224), 170, editorRect);
        pumpEvents(0.3);
        const QImage displayImage = captureStill(*screen, displayTarget, sourceRect, editorRect, scale, on);
        // The editor goes on filling its timeline's picture strip and waveform while the
        // check runs (on a busy machine for seconds), so the display is compared with the
        // window as it was at the start and as it is now, and the nearer of the two counts.
        const QImage windowNow = captureStill(*screen, windowTarget, std::nullopt, editorRect, scale, true);
        const auto difference = [&](const std::optional<QRect>& region) {
            const double before = thumbnailDifference(displayImage, windowImage, region);
            const double now = thumbnailDifference(displayImage, windowNow, region);
            return before < 0 || now < 0 ? std::max(before, now) : std::min(before, now);
        };
        const double editorDiff = difference(std::nullopt);
        const double earlyDiff = difference(regionOf(*early));
        const double lateDiff = difference(regionOf(*late));
        late->hide();
        late.reset();
        print(std::string("OWN_DISPLAY setting=") + (on ? "on" : "off") + " editorDiff=" + diff1(editorDiff) +
              " earlyControlDiff=" + diff1(earlyDiff) + " lateControlDiff=" + diff1(lateDiff));
        if (on) writePNG(displayImage, folder / "own-display-on.png");
    }

    early->hide();
    // The check's package stays as it is in the folder: no question about keeping it.
    window->closeQuietly();
    pumpEvents(0.1);
}

}  // namespace

int runOwnCaptureCheckMode(int& argc, char** argv, const std::filesystem::path& folder) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyDarkStyle(app);
    const CheckPrinter print = standardOutputPrinter();
    AppSettings& settings = AppServices::run().settings();
    const bool remembered = settings.showSelfInRecordings();
    int status = 0;
    try {
        runOwnCaptureCheck(folder, settings, print);
    } catch (const std::exception& error) {
        print("OWN_ERROR " + consoleText(error.what()));
        status = 1;
    }
    if (settings.showSelfInRecordings() != remembered) settings.setShowSelfInRecordings(remembered);
    std::fflush(stdout);
    return status;
}

}  // namespace qm
