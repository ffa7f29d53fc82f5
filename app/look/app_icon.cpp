#include "app/look/app_icon.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

#include "app/look/theme.hpp"

namespace qm {

QImage applicationIconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The proportions of the top bar's 20-pixel logo: corners of 5, a dot 8 across; a small
    // margin keeps the square off the edges, where desktops crop or outline icons.
    const double margin = size / 16.0;
    const QRectF box(margin, margin, size - 2 * margin, size - 2 * margin);
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, Theme::accentGradientStart);
    gradient.setColorAt(1, Theme::accentGradientEnd);
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawRoundedRect(box, box.width() / 4, box.height() / 4);
    p.setBrush(Theme::onAccent);
    p.drawEllipse(box.center(), box.width() / 5, box.height() / 5);
    return image;
}

QIcon applicationIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(QPixmap::fromImage(applicationIconImage(size)));
    return icon;
}

}  // namespace qm
