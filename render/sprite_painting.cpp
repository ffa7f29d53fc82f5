#include "render/sprite_painting.hpp"

#include <QFontDatabase>
#include <QPainter>

#include <algorithm>
#include <mutex>

#include "render/image_blur.hpp"

namespace qm {

namespace {

QString firstInstalled(const QStringList& candidates) {
    const QStringList installed = QFontDatabase::families();
    for (const QString& name : candidates)
        if (installed.contains(name, Qt::CaseInsensitive)) return name;
    return {};
}

}  // namespace

QFont designFont(FontDesign design, double pixelSize, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    switch (design) {
        case FontDesign::regular:
            break;
        case FontDesign::rounded: {
            static const QString rounded =
                firstInstalled({"Nunito", "Varela Round", "M PLUS Rounded 1c", "Comfortaa", "Quicksand"});
            if (!rounded.isEmpty()) font.setFamily(rounded);
            break;
        }
        case FontDesign::serif: {
            static const QString serif = firstInstalled({"DejaVu Serif", "Noto Serif", "Liberation Serif"});
            if (!serif.isEmpty()) font.setFamily(serif);
            else font.setStyleHint(QFont::Serif);
            break;
        }
        case FontDesign::monospaced:
            font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            break;
    }
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void paintWithShadow(QImage& target, QPointF offset, double blur, double alpha,
                     const std::function<void(QPainter&)>& draw) {
    QImage layer = clearBitmap(target.width(), target.height());
    if (layer.isNull()) return;
    {
        QPainter painter(&layer);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        draw(painter);
    }
    QImage shadow = layer;
    {
        QPainter painter(&shadow);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(shadow.rect(), QColor::fromRgbF(0, 0, 0, static_cast<float>(std::clamp(alpha, 0.0, 1.0))));
    }
    gaussianBlur(shadow, blur * 0.5);
    QPainter painter(&target);
    painter.drawImage(offset, shadow);
    painter.drawImage(QPointF(0, 0), layer);
}

QImage clearBitmap(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    image.fill(Qt::transparent);
    return image;
}

}  // namespace qm
