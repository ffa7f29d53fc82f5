#include "app/shell/render_ui_mode.hpp"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QSaveFile>
#include <QStyleFactory>

#include <functional>
#include <system_error>

#include "app/controls/countdown_view.hpp"
#include "app/controls/dock_style.hpp"
#include "app/controls/picker_bar.hpp"
#include "app/controls/recording_hud.hpp"
#include "app/editor/ai_magic_views.hpp"
#include "app/look/icons.hpp"
#include "app/look/theme.hpp"
#include "app/shell/app_coordinator.hpp"
#include "app/shell/app_services.hpp"
#include "app/shell/qt_shell_services.hpp"
#include "core/model/console_text.hpp"

namespace qm {

namespace {

constexpr double kScale = 2;

// The backdrop of the controls' snapshots: top-left to bottom-right across the image.
QBrush snapshotGradient() {
    QLinearGradient g(0, 0, 1, 1);
    g.setCoordinateMode(QGradient::ObjectMode);
    g.setColorAt(0, QColor::fromRgbF(0.15f, 0.3f, 0.35f));
    g.setColorAt(1, QColor::fromRgbF(0.1f, 0.12f, 0.25f));
    return QBrush(g);
}

// An image of `size` points at two pixels per point with `background` filled, then `draw`.
QImage snapshot(QSizeF size, const QBrush& background, const std::function<void(QPainter&)>& draw) {
    QImage image(static_cast<int>(std::lround(size.width() * kScale)), static_cast<int>(std::lround(size.height() * kScale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kScale);
    QPainter p(&image);
    p.fillRect(QRectF(QPointF(0, 0), size), background);
    draw(p);
    p.end();
    return image;
}

// Draws `widget` (hidden, at its own size) with its top-left corner at `at`.
void drawWidget(QPainter& p, QWidget& widget, QPointF at) {
    p.save();
    p.translate(at);
    widget.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    p.restore();
}

// Replaces `name` in `folder`; a failure leaves the file out and says why.
std::optional<std::string> write(const QImage& image, const std::filesystem::path& folder, const char* name) {
    const std::string path = (folder / name).string();
    if (image.isNull()) return path + " could not be drawn";
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) return path + " could not be written: " + file.errorString().toStdString();
    QImage plain = image;
    plain.setDevicePixelRatio(1);
    if (!plain.save(&file, "PNG")) {
        file.cancelWriting();
        return path + " could not be written";
    }
    if (!file.commit()) return path + " could not be written: " + file.errorString().toStdString();
    return std::nullopt;
}

QImage pickerBarSnapshot(AppCoordinator& coordinator, AppSettings& settings) {
    NoInputSessions inputs;
    PickerBar bar(coordinator, settings, inputs);
    bar.refresh();
    bar.adjustSize();
    // The bar's own fitting size, as it is shown.
    const QSize fit = bar.sizeHint();
    bar.resize(fit.width() + 16, fit.height());
    const double pad = 30;
    return snapshot(QSizeF(bar.width() + 2 * pad, bar.height() + 2 * pad), snapshotGradient(),
                    [&](QPainter& p) { drawWidget(p, bar, {pad, pad}); });
}

QImage hudSnapshot(AppCoordinator& coordinator) {
    HUDModel model;
    RecordingHUDView view(coordinator, model, [] {});
    view.setPulse(false);
    view.refresh();
    const double pad = 30;
    return snapshot(QSizeF(view.width() + 2 * pad, view.height() + 2 * pad), snapshotGradient(),
                    [&](QPainter& p) { drawWidget(p, view, {pad, pad}); });
}

QImage aiButtonSnapshot() {
    // Two buttons side by side 12 points apart, measured by their pills; the glow and sparks
    // reach into the padding.
    AIMagicButton idle([] {}, nullptr, true);
    AIMagicButton busy([] {}, nullptr, true);
    busy.setStatus(std::string("Finding the best moments\u2026"));
    for (AIMagicButton* b : {&idle, &busy}) {
        b->resize(b->sizeHint());
        b->setHovering(false);
        b->fixClock(0.6);
    }
    const double pillLeft = AIMagicButtonModel::reachLeft, pillTop = AIMagicButtonModel::reachTop;
    const double w1 = idle.pillRect().width(), w2 = busy.pillRect().width();
    const double left = 24, top = 44, bottom = 20, spacing = 12;
    const QSizeF size(left + w1 + spacing + w2 + left, top + AIMagicButtonModel::height + bottom);
    return snapshot(size, QBrush(Theme::surface), [&](QPainter& p) {
        drawWidget(p, idle, {left - pillLeft, top - pillTop});
        drawWidget(p, busy, {left + w1 + spacing - pillLeft, top - pillTop});
    });
}

QImage menuBarGlyphSnapshot() {
    const double pad = 40, glyph = 18, spacing = 16, tile = glyph + 20;
    const QSizeF size(pad + glyph + spacing + tile + pad, pad + tile + pad);
    return snapshot(size, QBrush(Theme::surface), [&](QPainter& p) {
        // The glyph at its own 18 points, on the dark surface and on a light tile.
        const auto draw = [&](QPointF centre, const QColor& color) {
            paintIcon(p, QRectF(centre.x() - glyph / 2, centre.y() - glyph / 2, glyph, glyph), Icon::app, color);
        };
        const double midY = pad + tile / 2;
        draw({pad + glyph / 2, midY}, Qt::white);
        const QRectF tileRect(pad + glyph + spacing, pad, tile, tile);
        p.fillRect(tileRect, Qt::white);
        draw(tileRect.center(), Qt::black);
    });
}

QImage countdownSnapshot(AppSettings& settings) {
    CountdownView view([] { return 2; }, settings);
    view.refresh();
    const double pad = 30;
    return snapshot(QSizeF(view.width() + 2 * pad, view.height() + 2 * pad), snapshotGradient(),
                    [&](QPainter& p) { drawWidget(p, view, {pad, pad}); });
}

}  // namespace

std::vector<std::string> renderInterfaceSnapshots(const std::filesystem::path& folder, AppCoordinator& coordinator,
                                                  AppSettings& settings) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return {"the folder " + folder.string() + " could not be made: " + error.message()};
    const bool wasSnapshot = DockStyle::isSnapshot();
    DockStyle::setSnapshot(true);
    std::vector<std::string> failures;
    for (auto failure : {write(pickerBarSnapshot(coordinator, settings), folder, "recording-bar.png"),
                         write(hudSnapshot(coordinator), folder, "recording-hud.png"),
                         write(aiButtonSnapshot(), folder, "ai-button.png"),
                         write(menuBarGlyphSnapshot(), folder, "menubar-glyph.png"),
                         write(countdownSnapshot(settings), folder, "countdown.png")})
        if (failure) failures.push_back(*failure);
    DockStyle::setSnapshot(wasSnapshot);
    return failures;
}

std::optional<int> runRenderUIMode(int& argc, char** argv, const LaunchMode& mode) {
    const auto* request = std::get_if<RenderUIModeRequest>(&mode);
    if (!request) return std::nullopt;
    // Drawn offscreen whatever display there is; the images are the only output.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QApplication app(argc, argv);
    app.setStyle(QStyleFactory::create("Fusion"));
    QtShellScheduler scheduler;
    QtShellPanels panels;
    NoInputSessions inputs;
    AppCoordinator coordinator({panels, scheduler, inputs, AppServices::run().settings(), [](bool) {}, nullptr, nullptr});
    const std::vector<std::string> failures = renderInterfaceSnapshots(request->folder, coordinator, AppServices::run().settings());
    for (const std::string& failure : failures) printConsoleLine("quillmere: --render-ui: ", failure, stderr);
    return failures.empty() ? 0 : 1;
}

}  // namespace qm
