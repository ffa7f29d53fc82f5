#include "render/overlay_sprite_cache.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "render/cpu_draws.hpp"
#include "render/gpu_context.hpp"
#include "render/sprite_painting.hpp"
#include "render/texture_upload.hpp"
#include "render/wallpaper_catalog.hpp"

namespace qm {

namespace {

// The painters below place things as the layouts describe them: in pixels with the origin at
// the bitmap's bottom-left and y upwards. `flip` turns such a y into the painter's.
struct Canvas {
    QImage bitmap;
    double height = 0;
    double flip(double y) const { return height - y; }
};

Canvas makeCanvas(double width, double height) {
    const int w = static_cast<int>(std::ceil(width));
    const int h = static_cast<int>(std::ceil(height));
    return {clearBitmap(w, h), double(h)};
}

FontDesign designOf(BrandFont font) {
    switch (font) {
        case BrandFont::system: return FontDesign::regular;
        case BrandFont::rounded: return FontDesign::rounded;
        case BrandFont::serif: return FontDesign::serif;
        case BrandFont::mono: return FontDesign::monospaced;
    }
    return FontDesign::regular;
}

QColor colorOf(const RGBA& c, double alphaScale = 1.0) {
    auto unit = [](double v) { return static_cast<float>(std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 1.0)); };
    return QColor::fromRgbF(unit(c.r), unit(c.g), unit(c.b), unit(c.a * alphaScale));
}

// Near-black text on light colours, white on dark ones.
QColor contrastText(const RGBA& c) {
    const double luminance = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
    return luminance > 0.6 ? QColor::fromRgbF(0.06f, 0.06f, 0.06f, 1.0f) : QColor(Qt::white);
}

// One line of text in one font and colour, measured by its typographic bounds.
struct TextLine {
    QString text;
    QFont font;
    QColor color;
    double width = 0;
    double ascent = 0;
    double descent = 0;

    TextLine(const std::string& utf8, QFont f, QColor c) : text(QString::fromStdString(utf8)), font(std::move(f)), color(c) {
        measure();
    }
    void measure() {
        const QFontMetricsF metrics(font);
        width = metrics.horizontalAdvance(text);
        ascent = metrics.ascent();
        descent = metrics.descent();
    }
    // Makes the font smaller so the line is at most `limit` wide.
    void shrinkTo(double limit) {
        if (width <= limit || width <= 0 || limit <= 0) return;
        font.setPixelSize(std::max(1, static_cast<int>(std::floor(font.pixelSize() * limit / width))));
        measure();
    }
    double height() const { return ascent + descent; }
    // Draws with the start of the baseline at (x, y) in bottom-up coordinates.
    void draw(QPainter& painter, const Canvas& canvas, double x, double y) const {
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(QPointF(x, canvas.flip(y)), text);
    }
};

QImage paintBadge(const OverlaySpriteCache::Badge& badge) {
    const double D = std::max(badge.px, 8);
    const double m = 0.25 * D;
    Canvas canvas = makeCanvas(1.5 * D, 1.5 * D);
    if (canvas.bitmap.isNull()) return {};
    const QRectF disc(m, canvas.flip(m + D), D, D);
    paintWithShadow(canvas.bitmap, QPointF(0, 0.05 * D), 0.18 * D, 0.45, [&](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(disc);
    });
    QPainter painter(&canvas.bitmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colorOf(badge.color));
    painter.drawEllipse(disc.adjusted(0.07 * D, 0.07 * D, -0.07 * D, -0.07 * D));
    const double size = badge.number >= 10 ? 0.44 * D : 0.52 * D;
    TextLine digits(std::to_string(badge.number), designFont(FontDesign::rounded, size, QFont::Black),
                    contrastText(badge.color));
    const double centreX = m + D / 2;
    const double centreY = m + D / 2;
    digits.draw(painter, canvas, centreX - digits.width / 2, centreY - (digits.ascent - digits.descent) / 2);
    return canvas.bitmap;
}

QImage paintLabel(const OverlaySpriteCache::Label& label) {
    const double P = std::max(label.px, 8);
    TextLine line(label.text, designFont(designOf(label.font), P, QFont::DemiBold), contrastText(label.color));
    const double boxWidth = line.width + 1.4 * P;
    const double boxHeight = line.height() + 0.84 * P;
    Canvas canvas = makeCanvas(boxWidth + P, boxHeight + P);
    if (canvas.bitmap.isNull()) return {};
    const QRectF box(0.5 * P, canvas.flip(0.5 * P + boxHeight), boxWidth, boxHeight);
    paintWithShadow(canvas.bitmap, QPointF(0, 0.08 * P), 0.4 * P, 0.4, [&](QPainter& painter) {
        QPainterPath pill;
        pill.addRoundedRect(box, boxHeight / 2, boxHeight / 2);
        painter.fillPath(pill, colorOf(label.color));
    });
    QPainter painter(&canvas.bitmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    line.draw(painter, canvas, 0.5 * P + 0.7 * P, 0.5 * P + 0.42 * P + line.descent);
    return canvas.bitmap;
}

QImage paintArrow(const OverlaySpriteCache::Arrow& arrow) {
    const double u = std::max(arrow.px, 16);
    const double m = 0.12 * u;
    const double w = 0.075 * u;
    Canvas canvas = makeCanvas(1.24 * u, 1.24 * u);
    if (canvas.bitmap.isNull()) return {};
    const double S = canvas.height;
    const double E = S - m;

    // The lower-right geometry, bottom-up; other corners mirror it about the centre.
    const QPointF A(E, m + 0.1 * u), B(m + 0.12 * u, E - 0.12 * u), C(m + 0.15 * u, m + 0.15 * u), T(m, E);
    QPointF d = T - C;
    const double length = std::hypot(d.x(), d.y());
    d /= std::max(1.0, length);
    const QPointF H = T - 0.24 * u * d;
    const QPointF side(-d.y(), d.x());
    QPainterPath shaft(A);
    shaft.quadTo(C, B);
    QPainterPath head;
    head.moveTo(T);
    head.lineTo(H + 0.13 * u * side);
    head.lineTo(H - 0.13 * u * side);
    head.closeSubpath();
    head.setFillRule(Qt::WindingFill);

    double mx = 1, my = 1;
    switch (arrow.from) {
        case OverlaySpriteCache::ArrowFrom::upperLeft: mx = -1; my = -1; break;
        case OverlaySpriteCache::ArrowFrom::upperRight: my = -1; break;
        case OverlaySpriteCache::ArrowFrom::lowerLeft: mx = -1; break;
        case OverlaySpriteCache::ArrowFrom::lowerRight: break;
    }
    QTransform mirror;
    mirror.translate(S / 2, S / 2);
    mirror.scale(mx, my);
    mirror.translate(-S / 2, -S / 2);
    QTransform toPainter;
    toPainter.translate(0, S);
    toPainter.scale(1, -1);

    QPainter painter(&canvas.bitmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(mirror * toPainter);
    auto pass = [&](const QColor& color, double shaftWidth, std::optional<double> headStroke) {
        QPen pen(color, shaftWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.strokePath(shaft, pen);
        painter.fillPath(head, color);
        if (headStroke) {
            pen.setWidthF(*headStroke);
            painter.strokePath(head, pen);
        }
    };
    pass(QColor::fromRgbF(0, 0, 0, 0.18f), 1.6 * w, 0.9 * w);
    pass(colorOf(arrow.color), w, std::nullopt);
    return canvas.bitmap;
}

QImage paintTitle(const OverlaySpriteCache::Title& title) {
    const double P = std::max(title.px, 10);
    const double p = 0.6 * P;
    TextLine main(title.text, designFont(designOf(title.font), P, QFont::Bold), Qt::white);
    main.shrinkTo(title.maxWidth);
    std::optional<TextLine> sub;
    double W = 0, g = 0, h = 0;
    if (!title.subtitle.empty()) {
        sub.emplace(title.subtitle, designFont(designOf(title.font), 0.42 * P, QFont::Medium),
                    QColor::fromRgbF(1, 1, 1, 0.78f));
        sub->shrinkTo(title.maxWidth);
        W = std::max(main.width, sub->width) + 2 * p;
        g = 0.35 * P;
        h = sub->height();
    } else {
        W = std::max(main.width, 0.0) + 2 * p;
    }
    Canvas canvas = makeCanvas(W, main.height() + h + g + 2 * p);
    if (canvas.bitmap.isNull()) return {};
    paintWithShadow(canvas.bitmap, QPointF(0, 0.03 * P), 0.25 * P, 0.5, [&](QPainter& painter) {
        painter.setRenderHint(QPainter::TextAntialiasing);
        double base = p;
        if (sub) {
            sub->draw(painter, canvas, (W - sub->width) / 2, p + sub->descent);
            base = p + g + h;
        }
        main.draw(painter, canvas, (W - main.width) / 2, main.descent + base);
    });
    return canvas.bitmap;
}

QImage paintLowerThird(const OverlaySpriteCache::LowerThird& plate) {
    const double P = std::max(plate.px, 8);
    TextLine name(plate.name, designFont(designOf(plate.font), P, QFont::Bold), Qt::white);
    TextLine title(plate.title, designFont(designOf(plate.font), 0.68 * P, QFont::Medium),
                   QColor::fromRgbF(1, 1, 1, 0.75f));
    const bool hasName = !plate.name.empty();
    const bool hasTitle = !plate.title.empty();
    const double I = hasName && hasTitle ? std::max(name.width, title.width)
                     : hasName          ? name.width
                     : hasTitle         ? title.width
                                        : 0.0;
    const double g = hasName && hasTitle ? 0.18 * P : 0.0;
    const double textHeight = (hasName ? name.height() : 0.0) + (hasTitle ? title.height() : 0.0);
    const double boxWidth = I + 0.22 * P + 1.5 * P;
    const double boxHeight = P + g + textHeight;
    Canvas canvas = makeCanvas(boxWidth + 1.2 * P, boxHeight + 1.2 * P);
    if (canvas.bitmap.isNull()) return {};
    const double left = 0.6 * P;
    const double bottom = 0.6 * P;
    paintWithShadow(canvas.bitmap, QPointF(0, 0.08 * P), 0.5 * P, 0.45, [&](QPainter& painter) {
        QPainterPath box;
        box.addRoundedRect(QRectF(left, canvas.flip(bottom + boxHeight), boxWidth, boxHeight), 0.35 * P, 0.35 * P);
        painter.fillPath(box, QColor::fromRgbF(0.07f, 0.07f, 0.07f, 0.86f));
    });
    QPainter painter(&canvas.bitmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QPainterPath bar;
    const double barHeight = boxHeight - P;
    bar.addRoundedRect(QRectF(left + 0.45 * P, canvas.flip(bottom + 0.5 * P + barHeight), 0.22 * P, barHeight),
                       0.11 * P, 0.11 * P);
    painter.fillPath(bar, colorOf(plate.color));
    const double x = left + 1.12 * P;
    double y = bottom + 0.5 * P;
    if (hasTitle) {
        title.draw(painter, canvas, x, y + title.descent);
        y += title.height() + g;
    }
    if (hasName) name.draw(painter, canvas, x, y + name.descent);
    return canvas.bitmap;
}

QImage paintImage(const OverlaySpriteCache::Image& image) {
    std::optional<QImage> thumbnail = loadThumbnail(image.path, std::max(image.maxPx, 16));
    return thumbnail ? *thumbnail : QImage();
}

}  // namespace

OverlaySpriteCache::OverlaySpriteCache(const GpuContext& context, std::size_t capacity, SpriteTarget target)
    : context_(context), target_(target), cache_(capacity) {}

std::optional<OverlaySpriteCache::Sprite> OverlaySpriteCache::sprite(const Kind& kind) {
    if (const Sprite* hit = cache_.find(kind)) return *hit;
    (void)context_;
    ++paints_;
    const QImage picture = paint(kind);
    Sprite made{nullptr, double(picture.width()), double(picture.height()), nullptr};
    if (target_ == SpriteTarget::gpu) {
        made.texture = makeTexture(picture);
    } else {
        made.picture = spritePictureOf(picture, false);
    }
    if (!made.texture && !made.picture) return std::nullopt;
    return cache_.insert(kind, std::move(made));
}

QImage OverlaySpriteCache::paint(const Kind& kind) {
    return std::visit(
        [](const auto& value) -> QImage {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, Badge>) return paintBadge(value);
            else if constexpr (std::is_same_v<T, Label>) return paintLabel(value);
            else if constexpr (std::is_same_v<T, Arrow>) return paintArrow(value);
            else if constexpr (std::is_same_v<T, Title>) return paintTitle(value);
            else if constexpr (std::is_same_v<T, LowerThird>) return paintLowerThird(value);
            else return paintImage(value);
        },
        kind);
}

}  // namespace qm
