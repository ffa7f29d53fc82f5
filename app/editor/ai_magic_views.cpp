#include "app/editor/ai_magic_views.hpp"

#include <QEnterEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/desktop/motion_preference.hpp"
#include "render/image_blur.hpp"

namespace qm {

namespace {

constexpr int frameMilliseconds = 33;

// The moving gradient over a layer of width `width`, slid by `drift` layer widths.
QLinearGradient magicGradient(double width, double whitening, double drift) {
    QLinearGradient gradient(QPointF(-drift * width, 0), QPointF((2 - drift) * width, 0));
    const auto colours = magic::gradientColours(whitening);
    for (std::size_t i = 0; i < colours.size(); ++i) gradient.setColorAt(static_cast<double>(i) / 6.0, colours[i]);
    return gradient;
}

// Eases a value from `from` to `to` over `duration` from `start`; `to` once done.
double transition(double from, double to, double start, double duration, double now) {
    if (start < 0 || now >= start + duration) return to;
    const double x = std::clamp((now - start) / duration, 0.0, 1.0);
    return from + (to - from) * x;
}

}  // namespace

// --- Fill ------------------------------------------------------------------------------

MagicFillView::MagicFillView(double cornerRadius, bool reduceMotion, QWidget* parent)
    : QWidget(parent), radius_(cornerRadius), reduceMotion_(reduceMotion) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&ticker_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

// Animations tick only while the view is on screen, and never under reduced motion.
void MagicFillView::showEvent(QShowEvent*) {
    if (!reduceMotion_) ticker_.start(frameMilliseconds);
}

void MagicFillView::hideEvent(QHideEvent*) { ticker_.stop(); }

void MagicFillView::setRunning(bool running) {
    const double now = clock_.now();
    const double gradientNow = transition(gradientFrom_, state_.gradientOpacity(), transitionStart_,
                                          magic::FillState::transitionSeconds, now);
    const double darkNow =
        transition(darkFrom_, state_.darkOpacity(), transitionStart_, magic::FillState::transitionSeconds, now);
    if (!state_.setRunning(running)) return;
    gradientFrom_ = gradientNow;
    darkFrom_ = darkNow;
    transitionStart_ = now;
    update();
}

void MagicFillView::paintEvent(QPaintEvent*) {
    const double now = clock_.now();
    const QRectF bounds = rect();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(bounds, radius_, radius_);
    painter.setClipPath(clip);

    const double drift = magic::gradientDrift(now, reduceMotion_);
    const double seconds = magic::FillState::transitionSeconds;
    painter.setOpacity(transition(gradientFrom_, state_.gradientOpacity(), transitionStart_, seconds, now));
    painter.fillRect(bounds, magicGradient(bounds.width(), 0, drift));
    painter.setOpacity(transition(darkFrom_, state_.darkOpacity(), transitionStart_, seconds, now));
    painter.fillRect(bounds, magic::FillState::darkColour());

    if (state_.rimVisible()) {
        painter.setOpacity(magic::idleRim.at(now, reduceMotion_));
        painter.strokePath(magic::insetOutline(bounds, magic::FillState::rimStroke / 2, radius_),
                           QPen(QBrush(magicGradient(bounds.width(), 0.55, drift)), magic::FillState::rimStroke));
    }
    if (state_.workingRimVisible()) {
        painter.setOpacity(magic::workingRim.at(now, reduceMotion_));
        painter.strokePath(magic::insetOutline(bounds, magic::FillState::workingRimStroke / 2, radius_),
                           QPen(QBrush(magicGradient(bounds.width(), 0, drift)), magic::FillState::workingRimStroke));
    }
}

// --- Aura ------------------------------------------------------------------------------

MagicAuraView::MagicAuraView(QMarginsF reach, double cornerRadius, bool reduceMotion, QWidget* parent)
    : QWidget(parent), reach_(reach), radius_(cornerRadius), state_(reduceMotion) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&ticker_, &QTimer::timeout, this, [this] {
        const double now = clock_.now();
        advanceSparks(std::clamp(now - lastTick_, 0.0, 0.1));
        lastTick_ = now;
        update();
    });
}

void MagicAuraView::showEvent(QShowEvent*) {
    if (!state_.reduceMotion()) {
        lastTick_ = clock_.now();
        ticker_.start(frameMilliseconds);
    }
}

void MagicAuraView::hideEvent(QHideEvent*) { ticker_.stop(); }

void MagicAuraView::setIntensity(float intensity) {
    const double now = clock_.now();
    const double glowNow = transition(glowFrom_, state_.glowContainerOpacity(), transitionStart_, 0.3, now);
    if (!state_.setIntensity(intensity)) return;
    glowFrom_ = glowNow;
    transitionStart_ = now;
    update();
}

void MagicAuraView::advanceSparks(double seconds) {
    const auto layout = magic::auraLayout(size(), reach_, radius_);
    sparks_.advance(seconds, layout.emitterLine, state_.birthRate());
}

void MagicAuraView::paintEvent(QPaintEvent*) {
    const double now = clock_.now();
    const bool still = state_.reduceMotion();
    const auto layout = magic::auraLayout(size(), reach_, radius_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // Sparks, below the glow.
    for (const auto& spark : sparks_.sparks()) {
        const magic::EmitterCell& cell = sparks_.cells()[spark.cell];
        const auto& image = cell.image == magic::EmitterCell::Image::dot ? magic::dotImage() : magic::sparkleImage();
        if (!image) continue;
        QImage tinted = *image;
        {
            QPainter tint(&tinted);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(tinted.rect(), cell.colour);
        }
        painter.save();
        painter.setOpacity(spark.alpha);
        painter.translate(spark.position);
        painter.rotate(spark.angle * 180 / std::numbers::pi);
        const double side = 64 * spark.scale;
        painter.drawImage(QRectF(-side / 2, -side / 2, side, side), tinted);
        painter.restore();
    }

    // The glow: the outline stroked with the moving gradient, blurred, in its container.
    const double dpr = devicePixelRatioF();
    QImage glow((size() * dpr), QImage::Format_ARGB32_Premultiplied);
    glow.setDevicePixelRatio(dpr);
    glow.fill(Qt::transparent);
    {
        QPainter g(&glow);
        g.setRenderHint(QPainter::Antialiasing);
        g.setOpacity(magic::glow.at(now, still));
        QLinearGradient gradient = [&] {
            const double drift = magic::gradientDrift(now, still);
            const double w = layout.glow.width();
            QLinearGradient lg(QPointF(layout.glow.left() - drift * w, 0), QPointF(layout.glow.left() + (2 - drift) * w, 0));
            const auto colours = magic::gradientColours(0);
            for (std::size_t i = 0; i < colours.size(); ++i) lg.setColorAt(static_cast<double>(i) / 6.0, colours[i]);
            return lg;
        }();
        g.strokePath(layout.glowOutline, QPen(QBrush(gradient), magic::AuraState::glowStroke));
    }
    gaussianBlur(glow, magic::AuraState::blurRadius * dpr);
    painter.setOpacity(transition(glowFrom_, state_.glowContainerOpacity(), transitionStart_, 0.3, now));
    painter.drawImage(QPointF(0, 0), glow);
}

// --- Button ----------------------------------------------------------------------------

class AIMagicButton::Pill : public QAbstractButton {
public:
    explicit Pill(AIMagicButton* owner) : QAbstractButton(owner), owner_(owner) {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        QFont f = font();
        f.setPixelSize(12);
        f.setWeight(QFont::DemiBold);
        setFont(f);
        connect(this, &QAbstractButton::clicked, this, [this] { owner_->model_.click(); });
    }

    double labelWidth() const {
        const double text = QFontMetricsF(font()).horizontalAdvance(QString::fromStdString(owner_->model_.text()));
        return 12 + AIMagicButtonModel::itemSpacing + text;
    }

protected:
    void enterEvent(QEnterEvent* event) override {
        owner_->setHovering(true);
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        owner_->setHovering(false);
        QAbstractButton::leaveEvent(event);
    }

    void paintEvent(QPaintEvent*) override {
        const AIMagicButtonModel& model = owner_->model_;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QString text = QString::fromStdString(model.text());
        const double room = width() - 2 * AIMagicButtonModel::horizontalPadding - 12 - AIMagicButtonModel::itemSpacing;
        const QString shown = QFontMetricsF(font()).elidedText(text, Qt::ElideRight, std::max(0.0, room));
        const double rowWidth = 12 + AIMagicButtonModel::itemSpacing + QFontMetricsF(font()).horizontalAdvance(shown);
        const double x = (width() - rowWidth) / 2;
        const QRectF icon(x, (height() - 12) / 2.0, 12, 12);
        if (model.showsProgress()) {
            // A small spinning arc in the accent green, at 0.6 of a small indicator.
            const double angle = owner_->fixedTime_ ? *owner_->fixedTime_ : owner_->springClock_.elapsed() / 1000.0;
            painter.setPen(QPen(AIMagicButtonModel::accentGreen(), 1.6, Qt::SolidLine, Qt::RoundCap));
            painter.drawArc(icon.adjusted(2, 2, -2, -2), static_cast<int>(-angle * 360 * 16) % (360 * 16), 270 * 16);
        } else {
            // Sparkles: one large four-pointed star and two small ones.
            painter.setPen(Qt::NoPen);
            painter.setBrush(model.textColour());
            const auto star = [&](double cx, double cy, double size) {
                painter.save();
                painter.translate(cx - size / 2, cy - size / 2);
                painter.drawPath(magic::sparklePath(size));
                painter.restore();
            };
            star(icon.left() + 5, icon.center().y() + 1, 10);
            star(icon.right() - 1.5, icon.top() + 1.5, 4.5);
            star(icon.right() - 1, icon.bottom() - 1.5, 3.5);
        }
        painter.setPen(model.textColour());
        painter.drawText(QRectF(icon.right() + AIMagicButtonModel::itemSpacing, 0, width(), height()),
                         Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
    }

private:
    AIMagicButton* owner_;
};

AIMagicButton::AIMagicButton(std::function<void()> action, QWidget* parent, std::optional<bool> reduceMotion)
    : QWidget(parent), model_(std::move(action)) {
    const bool still = reduceMotion ? *reduceMotion : systemReducesMotion();
    const QMarginsF reach(AIMagicButtonModel::reachLeft, AIMagicButtonModel::reachTop, AIMagicButtonModel::reachRight,
                          AIMagicButtonModel::reachBottom);
    aura_ = new MagicAuraView(reach, AIMagicButtonModel::cornerRadius, still, this);
    fill_ = new MagicFillView(AIMagicButtonModel::cornerRadius, still, this);
    pill_ = new Pill(this);
    springClock_.start();
    connect(&springTicker_, &QTimer::timeout, this, [this] {
        const double t = springClock_.elapsed() / 1000.0;
        const double target = model_.scale();
        scaleNow_ = scaleFrom_ + (target - scaleFrom_) * AIMagicButtonModel::springProgress(t);
        if (t > 1.0) {
            scaleNow_ = target;
            springTicker_.stop();
        }
        relayout();
    });
    refresh();
    resize(sizeHint());
}

QSize AIMagicButton::sizeHint() const {
    const double pill = pill_->labelWidth() + 2 * AIMagicButtonModel::horizontalPadding;
    return QSize(static_cast<int>(std::ceil(pill + AIMagicButtonModel::reachLeft + AIMagicButtonModel::reachRight)),
                 static_cast<int>(AIMagicButtonModel::height + AIMagicButtonModel::reachTop +
                                  AIMagicButtonModel::reachBottom));
}

QRectF AIMagicButton::pillRect() const {
    return QRectF(AIMagicButtonModel::reachLeft, AIMagicButtonModel::reachTop,
                  std::max(1.0, width() - AIMagicButtonModel::reachLeft - AIMagicButtonModel::reachRight),
                  AIMagicButtonModel::height);
}

void AIMagicButton::setStatus(std::optional<std::string> status) {
    model_.setStatus(std::move(status));
    refresh();
    updateGeometry();
}

void AIMagicButton::setServiceReady(bool ready) {
    if (ready == model_.serviceReady()) return;
    model_.setServiceReady(ready);
    refresh();
    updateGeometry();
}

void AIMagicButton::setHovering(bool hovering) {
    if (hovering == model_.hovering()) return;
    scaleFrom_ = scaleNow_;
    model_.setHovering(hovering);
    refresh();
    springClock_.restart();
    if (!fixedTime_) springTicker_.start(16);
}

void AIMagicButton::fixClock(double seconds) {
    fixedTime_ = seconds;
    fill_->clock().fix(seconds);
    aura_->clock().fix(seconds);
    springTicker_.stop();
    scaleNow_ = model_.scale();
    relayout();
}

void AIMagicButton::refresh() {
    fill_->setRunning(model_.working());
    aura_->setIntensity(model_.auraIntensity());
    pill_->setToolTip(QString::fromStdString(model_.toolTip()));
    pill_->setAccessibleName(QString::fromStdString(model_.accessibleLabel()));
    if (fixedTime_) scaleNow_ = model_.scale();
    relayout();
    pill_->update();
}

void AIMagicButton::resizeEvent(QResizeEvent*) { relayout(); }

void AIMagicButton::relayout() {
    aura_->setGeometry(rect());
    const QRectF pill = pillRect();
    const QPointF centre = pill.center();
    const QRectF scaled(centre.x() - pill.width() * scaleNow_ / 2, centre.y() - pill.height() * scaleNow_ / 2,
                        pill.width() * scaleNow_, pill.height() * scaleNow_);
    fill_->setGeometry(scaled.toAlignedRect());
    pill_->setGeometry(scaled.toAlignedRect());
    fill_->raise();
    pill_->raise();
}

}  // namespace qm
