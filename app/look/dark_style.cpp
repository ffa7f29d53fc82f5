#include "app/look/dark_style.hpp"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

#include "app/look/focus_ring.hpp"
#include "app/look/theme.hpp"

namespace qm {

QPalette darkPalette(const QColor& window, const QColor& base) {
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, Theme::textPrimary);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, Theme::elevated);
    p.setColor(QPalette::ToolTipBase, Theme::elevated);
    p.setColor(QPalette::ToolTipText, Theme::textPrimary);
    p.setColor(QPalette::Text, Theme::textPrimary);
    p.setColor(QPalette::Button, Theme::control);
    p.setColor(QPalette::ButtonText, Theme::textPrimary);
    p.setColor(QPalette::Highlight, Theme::accent);
    p.setColor(QPalette::HighlightedText, Theme::onAccent);
    p.setColor(QPalette::PlaceholderText, Theme::textTertiary);
    p.setColor(QPalette::Disabled, QPalette::Text, Theme::textTertiary);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, Theme::textTertiary);
    p.setColor(QPalette::Disabled, QPalette::WindowText, Theme::textTertiary);
    return p;
}

void applyDarkStyle(QApplication& app) {
    app.setStyle(QStyleFactory::create("Fusion"));
    app.setPalette(darkPalette(Theme::surface, Theme::background));
    applyEditorStyle(app);
    FocusRing::install();
}

void applyEditorStyle(QApplication& app) {
    app.setStyleSheet(QString("QMenu { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; padding: 4px; }"
                              "QMenu::item { padding: 5px 22px 5px 24px; border-radius: 5px; }"
                              "QMenu::item:selected { background: %4; color: %5; }"
                              "QMenu::item:disabled { color: %6; }"
                              "QMenu::separator { height: 1px; background: %3; margin: 4px 8px; }"
                              "QToolTip { background: %1; color: %2; border: 1px solid %3; padding: 4px; }"
                              "QPushButton#copyButton { background: %7; color: %2; border: none; border-radius: 8px;"
                              " padding: 0 12px; font-weight: 500; }"
                              "QPushButton#copyButton:hover { background: %8; }"
                              "QSlider::groove:horizontal { height: 3px; background: %7; border-radius: 1px; }"
                              "QSlider::sub-page:horizontal { background: %9; border-radius: 1px; }"
                              "QSlider::handle:horizontal { background: white; width: 12px; height: 12px;"
                              " margin: -5px 0; border-radius: 6px; }")
                          .arg(Theme::elevated.name(), Theme::textPrimary.name(QColor::HexArgb),
                               QColor(255, 255, 255, 26).name(QColor::HexArgb), Theme::accent.name(),
                               Theme::onAccent.name(), Theme::textTertiary.name(QColor::HexArgb),
                               Theme::control.name(), Theme::control.lighter(120).name(), Theme::accent.name()));
}

}  // namespace qm
