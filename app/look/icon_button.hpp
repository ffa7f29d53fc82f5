#pragma once
// A flat button that shows one of the program's line icons, with an optional title.
#include <QAbstractButton>
#include <QColor>
#include <QRectF>

#include "app/look/icons.hpp"

class QPainter;

namespace qm {

// The editor names the program's one icon set as its own.
using EditorIcon = Icon;

inline void paintEditorIcon(QPainter& painter, const QRectF& box, EditorIcon icon, const QColor& color) {
    paintIcon(painter, box, icon, color);
}

// A borderless button showing one icon, with an optional title beside it and an optional
// rounded background (filled and/or outlined).
class IconButton : public QAbstractButton {
public:
    IconButton(EditorIcon icon, const QString& title, QWidget* parent = nullptr);

    void setIcon(EditorIcon icon);
    void setColors(QColor iconColor, QColor textColor);
    void setBackground(QColor fill, QColor outline = {}, double radius = 7);
    void setCircle(bool circle) { circle_ = circle; update(); }
    void setTrailingIcon(std::optional<EditorIcon> icon) { trailing_ = icon; update(); }
    void setShowTitle(bool show);
    void setPadding(int horizontal) { padding_ = horizontal; updateGeometry(); }
    void setIconSize(double size) { iconSize_ = size; updateGeometry(); }
    void setFixedHeightHint(int height) { height_ = height; updateGeometry(); }
    void setTitleWeight(int weight) { weight_ = weight; update(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    // A button without a title is named by its tooltip on the accessibility bus.
    bool event(QEvent* event) override;
    void enterEvent(QEnterEvent*) override { hover_ = true; update(); }
    void leaveEvent(QEvent*) override { hover_ = false; update(); }

private:
    EditorIcon icon_;
    std::optional<EditorIcon> trailing_;
    QColor iconColor_, textColor_, fill_, outline_;
    double radius_ = 7;
    double iconSize_ = 14;
    int padding_ = 9;
    int height_ = 28;
    int weight_ = 500;
    bool showTitle_ = true;
    bool circle_ = false;
    bool hover_ = false;
};

}  // namespace qm
