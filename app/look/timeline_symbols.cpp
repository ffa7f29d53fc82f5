#include "app/look/timeline_symbols.hpp"

#include <QPainter>
#include <QRegularExpression>

#include <cmath>
#include <optional>

#include "app/look/icons.hpp"

namespace qm {

namespace {

// The icon each symbol name of the timeline's rows and blocks stands for.
std::optional<Icon> iconFor(const QString& name) {
    static const std::map<QString, Icon> icons{
        {"film", Icon::film},
        {"plus.magnifyingglass", Icon::zoomIn},
        {"magnifyingglass.circle", Icon::lens},
        {"person.crop.rectangle", Icon::layout},
        {"eye.slash", Icon::mask},
        {"number.circle", Icon::callout},
        {"keyboard", Icon::keyboard},
        {"scissors", Icon::scissors},
        {"sparkles", Icon::sparkle},
        {"cursorarrow.slash", Icon::cursorOff},
        {"scribble", Icon::scribble},
        {"light.max", Icon::highlight},
        {"text.bubble", Icon::chat},
        {"rectangle.dashed", Icon::dashedBox},
        {"arrow.up.left", Icon::arrowUpLeft},
        {"plus", Icon::plus},
    };
    auto it = icons.find(name);
    if (it == icons.end()) return std::nullopt;
    return it->second;
}

}  // namespace

QImage drawTimelineSymbol(const QString& name, double pointSize, const QColor& color, double scale) {
    static const QRegularExpression numbered(R"(^(\d{1,2})\.circle\.fill$)");
    const auto match = numbered.match(name);
    const std::optional<Icon> icon = iconFor(name);
    if (!icon && !(match.hasMatch() && match.captured(1).toInt() <= 50)) return {};

    const double side = pointSize * 1.15;  // a symbol is a little taller than its point size
    const int pixels = std::max(1, int(std::ceil(side * scale)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (icon) {
        p.scale(scale, scale);
        paintIcon(p, QRectF(0, 0, pixels / scale, pixels / scale), *icon, color);
    } else {
        // A filled disc with its number cut out.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(0, 0, pixels, pixels));
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        QFont font;
        font.setBold(true);
        font.setPixelSize(std::max(1, int(pixels * (match.captured(1).size() > 1 ? 0.5 : 0.62))));
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRectF(0, 0, pixels, pixels), Qt::AlignCenter, match.captured(1));
    }
    p.end();
    image.setDevicePixelRatio(scale);
    return image;
}

QImage TimelineSymbolCache::symbol(const QString& name, double pointSize, const QColor& color, double scale) {
    const QString key = name + "-" + QString::number(pointSize, 'f', 1) + "-" + color.name(QColor::HexArgb) + "-" +
                        QString::number(scale);
    if (auto it = images_.find(key); it != images_.end()) return it->second;
    QImage image = drawTimelineSymbol(name, pointSize, color, scale);
    if (!image.isNull()) images_.emplace(key, image);
    return image;
}

}  // namespace qm
