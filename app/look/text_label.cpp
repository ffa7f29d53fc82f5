#include "app/look/text_label.hpp"

#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QString>

namespace qm {

QLabel* makeTextLabel(const QString& text, QFont font, int pixelSize, int weight, const QColor& color,
                      QWidget* parent) {
    auto* label = new QLabel(text, parent);
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

}  // namespace qm
