#include "app/editor/preview_stage.hpp"

#include <QApplication>
#include <QBoxLayout>
#include <QElapsedTimer>
#include <QGraphicsDropShadowEffect>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <utility>
#include <vector>

#include "app/look/icon_button.hpp"
#include "app/look/theme.hpp"
#include "core/settings/app_settings.hpp"
#include "editor/editor_document.hpp"
#include "editor/preview_engine.hpp"
#include "editor/preview_layout.hpp"

namespace qm {

namespace {

QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

IconButton* pillButton(EditorIcon icon, const QString& title, bool chevron, QWidget* parent) {
    auto* b = new IconButton(icon, title, parent);
    b->setIconSize(13);
    b->setPadding(11);
    b->setFixedHeightHint(28);
    b->setColors(Theme::textPrimary, Theme::textPrimary);
    b->setBackground(Qt::transparent, {}, 14);
    if (chevron) b->setTrailingIcon(EditorIcon::chevronUpDown);
    return b;
}

QWidget* pillDivider(QWidget* parent) {
    auto* d = new QWidget(parent);
    d->setFixedSize(1, 16);
    d->setStyleSheet(QString("background: %1;").arg(Theme::hairline.name(QColor::HexArgb)));
    return d;
}

// The program's windows that have been shown and not yet painted. Drawing a preview frame holds
// the UI thread for a while on a busy machine; a window opened over the editor (an alert, a
// question, Settings, a sheet) paints first, and the preview waits for it, never longer than
// two seconds for one window.
class FirstPaints : public QObject {
public:
    static FirstPaints& shared() {
        static auto* watch = new FirstPaints;  // lives as long as the application
        return *watch;
    }
    bool waiting() {
        const qint64 now = clock_.elapsed();
        std::erase_if(shownAt_, [&](const auto& entry) { return !entry.first || now - entry.second > 2000; });
        return !shownAt_.empty();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!widget->isWindow()) return false;
        switch (event->type()) {
        case QEvent::Show:
            if (!widget->windowFlags().testFlag(Qt::ToolTip) && widget->windowType() != Qt::Popup)
                shownAt_.emplace_back(widget, clock_.elapsed());
            break;
        case QEvent::Paint:
        case QEvent::Hide:
            std::erase_if(shownAt_, [&](const auto& entry) { return entry.first == widget; });
            break;
        default: break;
        }
        return false;
    }

private:
    FirstPaints() {
        clock_.start();
        qApp->installEventFilter(this);
    }
    QElapsedTimer clock_;
    std::vector<std::pair<QPointer<QWidget>, qint64>> shownAt_;
};

}  // namespace

// ---- Preview view --------------------------------------------------------------------------

PreviewView::PreviewView(PreviewEngine& engine, QWidget* parent) : QWidget(parent), engine_(engine) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(16);
    connect(&timer_, &QTimer::timeout, this, [this] { step(); });
}

void PreviewView::step() {
    if (FirstPaints::shared().waiting()) return;
    if (engine_.renderFrame()) update();
}

void PreviewView::relayout() {
    const double scale = devicePixelRatioF();
    auto fitted = PreviewLayout::fit(width(), height(), engine_.canvasAspect(), scale);
    if (!fitted) return;  // keeps the last frame and size
    canvas_ = QRectF(fitted->canvas.x, fitted->canvas.y, fitted->canvas.width, fitted->canvas.height);
    engine_.setDrawableSize(fitted->drawableWidth, fitted->drawableHeight);
    engine_.redraw();
    update();
}

void PreviewView::resizeEvent(QResizeEvent*) { relayout(); }
void PreviewView::showEvent(QShowEvent*) {
    relayout();
    timer_.start();
}
void PreviewView::hideEvent(QHideEvent*) { timer_.stop(); }

void PreviewView::paintEvent(QPaintEvent*) {
    // The canvas may have changed shape since the last layout.
    auto fitted = PreviewLayout::fit(width(), height(), engine_.canvasAspect(), devicePixelRatioF());
    if (fitted) {
        const QRectF canvas(fitted->canvas.x, fitted->canvas.y, fitted->canvas.width, fitted->canvas.height);
        if (canvas != canvas_) {
            canvas_ = canvas;
            engine_.setDrawableSize(fitted->drawableWidth, fitted->drawableHeight);
        }
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(canvas_, 6, 6);
    p.setClipPath(clip);
    const QImage& frame = engine_.frame();
    if (frame.isNull())
        p.fillRect(canvas_, QColor(22, 22, 24));
    else
        p.drawImage(canvas_, frame);
}

// ---- Stage ---------------------------------------------------------------------------------

PreviewStage::PreviewStage(EditorDocument& document, PreviewEngine& engine, AppSettings& settings, QWidget* parent)
    : QWidget(parent), document_(document), engine_(engine), settings_(settings) {
    view_ = new PreviewView(engine_, this);
    pill_ = new QWidget(this);
    pill_->setObjectName("stagePill");
    auto* row = new QHBoxLayout(pill_);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(2);
    aspect_ = pillButton(EditorIcon::aspect, "Auto", true, pill_);
    connect(aspect_, &QAbstractButton::clicked, this, [this] { chooseAspect(); });
    crop_ = pillButton(EditorIcon::crop, "Crop", false, pill_);
    crop_->setToolTip("Crop the recording (Shift+C)");
    connect(crop_, &QAbstractButton::clicked, this, [this] {
        document_.setFlag(EditorDocument::Flag::showCrop, true);
    });
    quality_ = pillButton(EditorIcon::gauge, "Full quality", true, pill_);
    connect(quality_, &QAbstractButton::clicked, this, [this] { chooseQuality(); });
    row->addWidget(aspect_);
    row->addWidget(pillDivider(pill_));
    row->addWidget(crop_);
    row->addWidget(pillDivider(pill_));
    row->addWidget(quality_);
    auto* shadow = new QGraphicsDropShadowEffect(pill_);
    shadow->setColor(QColor(0, 0, 0, 89));
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 4);
    pill_->setGraphicsEffect(shadow);
    pill_->setAttribute(Qt::WA_StyledBackground);
    pill_->setStyleSheet(QString("#stagePill { background: %1; border: 1px solid %2; border-radius: 18px; }")
                             .arg(Theme::elevated.name(), Theme::hairline.name(QColor::HexArgb)));
    refresh();
}

void PreviewStage::refresh() {
    aspect_->setText(qs(title(document_.project().look.aspect)));
    quality_->setText(settings_.previewPerformanceMode() ? "Performance" : "Full quality");
    aspect_->updateGeometry();
    quality_->updateGeometry();
    pill_->adjustSize();
    placePill();
    view_->update();
}

void PreviewStage::placePill() {
    const QSize size = pill_->sizeHint();
    pill_->setGeometry((width() - size.width()) / 2, height() - 14 - size.height(), size.width(), size.height());
}

void PreviewStage::resizeEvent(QResizeEvent*) {
    view_->setGeometry(28, 22, std::max(width() - 56, 0), std::max(height() - 22 - 62, 0));
    placePill();
}

void PreviewStage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::background);
}

void PreviewStage::chooseAspect() {
    QMenu menu(this);
    const AspectMode current = document_.project().look.aspect;
    for (AspectMode mode : {AspectMode::automatic, AspectMode::wide, AspectMode::vertical, AspectMode::square,
                            AspectMode::classic, AspectMode::tall}) {
        QAction* action = menu.addAction(qs(title(mode)));
        action->setCheckable(true);
        action->setChecked(mode == current);
        connect(action, &QAction::triggered, this, [this, mode] {
            // Registers its own step and never merges with the edit before it.
            document_.edit("Aspect Ratio", std::nullopt, [mode](Project& p) { p.look.aspect = mode; });
        });
    }
    menu.addSeparator();
    QAction* zoomed = menu.addAction("Always keep zoomed in");
    zoomed->setCheckable(true);
    zoomed->setChecked(document_.project().look.alwaysZoomed);
    connect(zoomed, &QAction::triggered, this, [this](bool on) {
        document_.edit("Always Keep Zoomed In", std::string("Always Keep Zoomed In"),
                       [on](Project& p) { p.look.alwaysZoomed = on; });
    });
    menu.exec(aspect_->mapToGlobal(QPoint(0, -menu.sizeHint().height() - 6)));
}

void PreviewStage::chooseQuality() {
    QMenu menu(this);
    AppSettings& settings = settings_;
    QAction* full = menu.addAction("Full quality");
    full->setCheckable(true);
    full->setChecked(!settings.previewPerformanceMode());
    QAction* performance = menu.addAction("Performance");
    performance->setCheckable(true);
    performance->setChecked(settings.previewPerformanceMode());
    menu.addSeparator();
    QAction* saving = menu.addAction("Power saving");
    saving->setCheckable(true);
    saving->setChecked(settings.powerSaving());
    auto setLevel = [this](bool performanceMode) {
        settings_.setPreviewPerformanceMode(performanceMode);
        engine_.setQuality(performanceMode ? RenderQuality::performance : RenderQuality::quality);
        refresh();
    };
    connect(full, &QAction::triggered, this, [setLevel] { setLevel(false); });
    connect(performance, &QAction::triggered, this, [setLevel] { setLevel(true); });
    connect(saving, &QAction::triggered, this, [this](bool on) { settings_.setPowerSaving(on); });
    menu.exec(quality_->mapToGlobal(QPoint(0, -menu.sizeHint().height() - 6)));
}

}  // namespace qm
