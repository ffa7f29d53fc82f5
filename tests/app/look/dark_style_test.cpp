// The program's dark look as every window gets it: text, placeholders and disabled text stay
// readable on the fields and windows they are drawn on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <QStyle>

#include <cmath>

#include "app/look/dark_style.hpp"

namespace {

// Relative luminance of `c` laid over the opaque `under`, as the contrast rules of the web's
// accessibility guidelines define it.
double luminanceOver(QColor c, const QColor& under) {
    const double a = c.alphaF();
    auto channel = [&](double fg, double bg) {
        const double v = fg * a + bg * (1 - a);
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF(), under.redF()) + 0.7152 * channel(c.greenF(), under.greenF()) +
           0.0722 * channel(c.blueF(), under.blueF());
}

double contrast(const QColor& text, const QColor& under) {
    const double a = luminanceOver(text, under) + 0.05;
    const double b = luminanceOver(under, under) + 0.05;
    return std::max(a, b) / std::min(a, b);
}

}  // namespace

TEST(DarkStyle, TextPlaceholdersAndDisabledTextAreReadableOnAFieldOfAPlainDialog) {
    const QPalette saved = QApplication::palette();
    const QString sheet = qApp->styleSheet();
    qm::applyDarkStyle(*qApp);
    QLineEdit field;  // a field of a dialog with no palette of its own
    const QPalette p = field.palette();
    EXPECT_GE(contrast(p.color(QPalette::Text), p.color(QPalette::Base)), 7.0);
    EXPECT_GE(contrast(p.color(QPalette::PlaceholderText), p.color(QPalette::Base)), 3.0);
    EXPECT_GE(contrast(p.color(QPalette::Disabled, QPalette::Text), p.color(QPalette::Base)), 3.0);
    EXPECT_GE(contrast(p.color(QPalette::WindowText), p.color(QPalette::Window)), 7.0);
    qApp->setStyleSheet(sheet);
    QApplication::setPalette(saved);
}
