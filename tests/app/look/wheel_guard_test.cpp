// The wheel over a value control: it scrolls the page until the user clicks into the control.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/look/wheel_guard.hpp"

namespace qm {
namespace {

void turnWheel(QWidget* over) {
    const QPointF at(over->width() / 2.0, over->height() / 2.0);
    QWheelEvent event(at, over->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(over, &event);
}

TEST(WheelGuard, AnUnfocusedControlScrollsThePageAndAFocusedOneChangesItsValue) {
    WheelGuard::install();
    QScrollArea page;
    page.resize(300, 200);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* combo = new QComboBox;
    combo->addItems({"Camera overlay", "Screen only", "Camera only"});
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 100);
    slider->setValue(50);
    auto* spin = new QSpinBox;
    spin->setValue(5);
    for (QWidget* w : {static_cast<QWidget*>(combo), static_cast<QWidget*>(slider), static_cast<QWidget*>(spin)}) {
        column->addWidget(w);
    }
    column->addSpacing(2000);
    page.setWidget(content);
    page.show();
    QApplication::processEvents();

    struct Case {
        QWidget* control;
        std::function<int()> value;
    };
    for (const Case& c : {Case{combo, [&] { return combo->currentIndex(); }}, Case{slider, [&] { return slider->value(); }},
                          Case{spin, [&] { return spin->value(); }}}) {
        const int before = c.value();
        page.verticalScrollBar()->setValue(0);
        page.setFocus();
        turnWheel(c.control);
        EXPECT_EQ(c.value(), before) << c.control->metaObject()->className();
        EXPECT_GT(page.verticalScrollBar()->value(), 0) << c.control->metaObject()->className();
        EXPECT_NE(c.control->focusPolicy(), Qt::WheelFocus) << "a wheel turn gives no focus";
        c.control->setFocus();
        turnWheel(c.control);
        EXPECT_NE(c.value(), before) << c.control->metaObject()->className() << " with focus";
    }
}

}  // namespace
}  // namespace qm
