#include "app/editor/ai_magic_effects.hpp"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace qm::magic {

namespace {

// The ease-in-ease-out timing curve, a cubic Bézier through (0.42, 0) and (0.58, 1).
double easeInEaseOut(double x) {
    const auto bezier = [](double a, double b, double t) {
        const double u = 1 - t;
        return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
    };
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 40; ++i) {
        t = (lo + hi) / 2;
        if (bezier(0.42, 0.58, t) < x) lo = t; else hi = t;
    }
    return bezier(0, 1, t);
}

std::optional<QImage> makeImage(const std::function<void(QPainter&)>& draw) {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return std::nullopt;
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    painter.end();
    return image;
}

}  // namespace

const std::array<QColor, 3>& palette() {
    static const std::array<QColor, 3> colours = {QColor::fromRgbF(0.239f, 0.863f, 0.592f),
                                                  QColor::fromRgbF(0.31f, 0.659f, 1.0f),
                                                  QColor::fromRgbF(0.557f, 0.486f, 1.0f)};
    return colours;
}

QColor whitened(const QColor& colour, double w) {
    const auto lift = [w](float c) { return static_cast<float>(c + (1 - c) * w); };
    return QColor::fromRgbF(lift(colour.redF()), lift(colour.greenF()), lift(colour.blueF()), 1.0f);
}

std::array<QColor, 7> gradientColours(double whitening) {
    std::array<QColor, 7> colours;
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = whitened(palette()[i % 3], whitening);
    return colours;
}

double gradientDrift(double seconds, bool reduceMotion) {
    if (reduceMotion) return 0;
    const double period = 6;
    return std::fmod(std::max(0.0, seconds), period) / period;
}

double Breathing::at(double seconds, bool reduceMotion) const {
    if (reduceMotion) return still;
    const double phase = std::fmod(std::max(0.0, seconds), 2 * duration) / duration;  // 0 ... 2
    const double x = phase <= 1 ? phase : 2 - phase;
    return from + (to - from) * easeInEaseOut(x);
}

QPainterPath insetOutline(const QRectF& bounds, double inset, double radius) {
    const QRectF r = bounds.adjusted(inset, inset, -inset, -inset);
    const double rx = std::max(0.0, std::min(r.width() / 2, radius - inset));
    const double ry = std::max(0.0, std::min(r.height() / 2, radius - inset));
    QPainterPath path;
    path.addRoundedRect(r, rx, ry);
    return path;
}

bool FillState::setRunning(bool running) {
    if (running == running_) return false;
    running_ = running;
    return true;
}

AuraLayout auraLayout(const QSizeF& size, const QMarginsF& reach, double radius) {
    AuraLayout layout;
    layout.button = QRectF(reach.left(), reach.top(), std::max(1.0, size.width() - reach.left() - reach.right()),
                           std::max(1.0, size.height() - reach.top() - reach.bottom()));
    layout.glow = layout.button.adjusted(-4, -4, 4, 4);
    const QRectF outline = layout.glow.adjusted(4, 4, -4, -4);
    layout.glowOutline.addRoundedRect(outline, std::min(outline.width() / 2, radius),
                                      std::min(outline.height() / 2, radius));
    layout.emitterPosition = QPointF(layout.button.center().x(), layout.button.top() + 5);
    const double width = 0.86 * layout.button.width();
    layout.emitterLine = QRectF(layout.emitterPosition.x() - width / 2, layout.emitterPosition.y() - 0.5, width, 1);
    return layout;
}

bool AuraState::setIntensity(float intensity) {
    if (intensity == intensity_ || reduceMotion_) return false;
    intensity_ = intensity;
    glowContainerOpacity_ = intensity_ > 1 ? 1.0 : 0.8;
    return true;
}

std::vector<EmitterCell> emitterCells() {
    std::vector<EmitterCell> cells;
    for (int i = 0; i < 3; ++i) {
        EmitterCell dot;
        dot.image = EmitterCell::Image::dot;
        dot.colour = whitened(palette()[i], 0.2);
        dot.birthRate = 3;
        dot.scale = 0.14;
        dot.scaleRange = 0.05;
        dot.scaleSpeed = -0.035;
        cells.push_back(dot);
    }
    EmitterCell sparkle;
    sparkle.image = EmitterCell::Image::sparkle;
    sparkle.colour = QColor::fromRgbF(0.9f, 1.0f, 0.97f);
    sparkle.birthRate = 1.6;
    sparkle.scale = 0.2;
    sparkle.scaleRange = 0.06;
    sparkle.scaleSpeed = -0.05;
    sparkle.spin = 0;
    sparkle.spinRange = 1.6;
    cells.push_back(sparkle);
    return cells;
}

const std::optional<QImage>& dotImage() {
    static const std::optional<QImage> image = makeImage([](QPainter& painter) {
        QRadialGradient gradient(QPointF(32, 32), 32);
        gradient.setColorAt(0, QColor::fromRgbF(1, 1, 1, 1));
        gradient.setColorAt(0.4, QColor::fromRgbF(1, 1, 1, 0.9f));
        gradient.setColorAt(0.7, QColor::fromRgbF(1, 1, 1, 0.25f));
        gradient.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
        gradient.setSpread(QGradient::PadSpread);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(QPointF(32, 32), 32, 32);
    });
    return image;
}

QPainterPath sparklePath(double size) {
    const double c = 0.5 * size, r = 0.48 * size, k = 0.26 * r;
    QPainterPath path;
    path.moveTo(c, c + r);
    path.quadTo(c + k, c + k, c + r, c);
    path.quadTo(c + k, c - k, c, c - r);
    path.quadTo(c - k, c - k, c - r, c);
    path.quadTo(c - k, c + k, c, c + r);
    path.closeSubpath();
    path.setFillRule(Qt::WindingFill);
    return path;
}

const std::optional<QImage>& sparkleImage() {
    static const std::optional<QImage> image = makeImage([](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawPath(sparklePath(64));
    });
    return image;
}

double SparkField::random() {
    seed_ = seed_ * 1664525u + 1013904223u;
    return static_cast<double>(seed_ >> 8) / static_cast<double>(1u << 24);
}

void SparkField::advance(double seconds, const QRectF& line, double birthRate) {
    for (Spark& spark : sparks_) {
        const EmitterCell& cell = cells_[spark.cell];
        spark.age += seconds;
        spark.velocity.ry() += cell.yAcceleration * seconds;
        spark.position += spark.velocity * seconds;
        spark.alpha = std::clamp(spark.alpha + cell.alphaSpeed * seconds, 0.0, 1.0);
        spark.scale = std::max(0.0, spark.scale + cell.scaleSpeed * seconds);
        spark.angle += spark.spin * seconds;
    }
    std::erase_if(sparks_, [](const Spark& s) { return s.age >= s.lifetime || s.alpha <= 0 || s.scale <= 0; });
    if (birthRate <= 0) return;
    const auto spread = [this](double value, double range) { return value + (random() * 2 - 1) * range; };
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        const EmitterCell& cell = cells_[i];
        owed_[i] += cell.birthRate * birthRate * seconds;
        for (; owed_[i] >= 1; owed_[i] -= 1) {
            Spark spark;
            spark.cell = i;
            spark.position = QPointF(line.left() + random() * line.width(), line.center().y());
            const double angle = cell.emissionLongitude + (random() - 0.5) * cell.emissionRange;
            const double speed = std::max(0.0, spread(cell.velocity, cell.velocityRange));
            spark.velocity = QPointF(std::cos(angle) * speed, std::sin(angle) * speed);
            spark.lifetime = std::max(0.1, spread(cell.lifetime, cell.lifetimeRange));
            spark.alpha = std::clamp(spread(1.0, cell.alphaRange), 0.0, 1.0);
            spark.scale = std::max(0.01, spread(cell.scale, cell.scaleRange));
            spark.spin = spread(cell.spin, cell.spinRange);
            sparks_.push_back(spark);
        }
    }
}

}  // namespace qm::magic
