#pragma once
// The look of the AI magic button, computed without a display: the palette, the drifting
// gradient, the breathing outlines, the fill's two states, the aura's geometry and intensity,
// the spark cells and their two small images. The views in ai_magic_views.* only paint what
// these say for the present moment.
#include <QColor>
#include <QImage>
#include <QMarginsF>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <array>
#include <optional>
#include <vector>

namespace qm::magic {

// The three colours of every effect (sRGB, opaque).
const std::array<QColor, 3>& palette();
// Each channel c becomes c + (1 - c) * w.
QColor whitened(const QColor& colour, double w);

// The seven colours of a gradient (palette 0, 1, 2, 0, 1, 2, 0 whitened by w), evenly spread
// over twice the layer's width.
std::array<QColor, 7> gradientColours(double whitening);
// How far the gradient has slid, as a fraction of the layer's width: 0 at t = 0, growing to
// 1 over 6 s and starting again; always 0 under reduce motion.
double gradientDrift(double seconds, bool reduceMotion);

// A repeating "opacity" animation that runs from `from` to `to` and back, each way taking
// `duration` with ease-in-ease-out timing; a fixed value under reduce motion.
struct Breathing {
    double from = 0;
    double to = 1;
    double duration = 1;
    double still = 1;  // the value under reduce motion
    double at(double seconds, bool reduceMotion) const;
};
inline constexpr Breathing idleRim{0.35, 1.0, 1.2, 0.675};
inline constexpr Breathing workingRim{0.55, 1.0, 0.6, 0.775};
inline constexpr Breathing glow{0.35, 0.95, 1.2, 0.65};

// The rounded outline of a bounds inset by half a stroke width, with its corner radius
// limited by half the inset size.
QPainterPath insetOutline(const QRectF& bounds, double inset, double radius);

// The fill's state. Setting the same value again starts no transition.
class FillState {
public:
    static constexpr double transitionSeconds = 0.25;
    static constexpr double rimStroke = 1.2;
    static constexpr double workingRimStroke = 1.5;
    static QColor darkColour() { return QColor::fromRgbF(0.161f, 0.165f, 0.184f); }

    bool running() const { return running_; }
    // True when the value changed (a transition of 0.25 s starts).
    bool setRunning(bool running);

    // Target opacities of the layers in the present state.
    double gradientOpacity() const { return running_ ? 0 : 1; }
    double darkOpacity() const { return running_ ? 1 : 0; }
    bool rimVisible() const { return !running_; }
    bool workingRimVisible() const { return running_; }

private:
    bool running_ = false;
};

// Where the aura's parts go inside a view of `size` with the button `reach` away from each edge.
struct AuraLayout {
    QRectF button;       // B
    QRectF glow;         // B grown by 4
    QPainterPath glowOutline;
    QPointF emitterPosition;
    QRectF emitterLine;  // centred on emitterPosition, 0.86 × B's width, 1 high
};
AuraLayout auraLayout(const QSizeF& size, const QMarginsF& reach, double radius);

// The aura's intensity. Under reduce motion no change takes effect.
class AuraState {
public:
    static constexpr double glowStroke = 3;
    static constexpr double blurRadius = 5;

    explicit AuraState(bool reduceMotion) : reduceMotion_(reduceMotion) {}
    bool reduceMotion() const { return reduceMotion_; }
    float intensity() const { return intensity_; }
    // True when something changed (the glow's opacity moves over 0.3 s).
    bool setIntensity(float intensity);
    // The emitter's birth rate: 0 under reduce motion, else the intensity.
    double birthRate() const { return reduceMotion_ ? 0 : intensity_; }
    // 1.0 above intensity 1, else 0.8.
    double glowContainerOpacity() const { return glowContainerOpacity_; }

private:
    bool reduceMotion_;
    float intensity_ = 1;
    double glowContainerOpacity_ = 0.8;
};

// One kind of spark.
struct EmitterCell {
    enum class Image { dot, sparkle };
    Image image = Image::dot;
    QColor colour;
    double birthRate = 0;
    double lifetime = 1.6, lifetimeRange = 0.5;
    double velocity = 24, velocityRange = 8;
    double yAcceleration = 10;
    double emissionLongitude = 0, emissionRange = 0.349;
    double alphaSpeed = -0.5, alphaRange = 0.2;
    double scale = 0, scaleRange = 0, scaleSpeed = 0;
    double spin = 0, spinRange = 0;
};
// Three dot cells (palette colours whitened by 0.2) and one sparkle cell, in that order.
std::vector<EmitterCell> emitterCells();

// 64 × 64 images drawn once for the run; absent when the bitmap cannot be made.
const std::optional<QImage>& dotImage();
const std::optional<QImage>& sparkleImage();
// The four-pointed star of the sparkle image for a square of `size`.
QPainterPath sparklePath(double size);

// A deterministic particle system over the emitter cells.
class SparkField {
public:
    struct Spark {
        std::size_t cell = 0;
        QPointF position;
        QPointF velocity;
        double age = 0, lifetime = 1;
        double alpha = 1, scale = 0.1, angle = 0, spin = 0;
    };

    explicit SparkField(unsigned seed = 1) : seed_(seed) {}
    // Moves time on by `seconds`, spawning along `line` at the cells' rates times `birthRate`.
    void advance(double seconds, const QRectF& line, double birthRate);
    const std::vector<Spark>& sparks() const { return sparks_; }
    const std::vector<EmitterCell>& cells() const { return cells_; }

private:
    double random();  // 0 ... 1
    unsigned seed_;
    std::vector<EmitterCell> cells_ = emitterCells();
    std::vector<double> owed_ = std::vector<double>(cells_.size(), 0.0);
    std::vector<Spark> sparks_;
};

}  // namespace qm::magic
