#include "app/editor/ai_magic_views.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QElapsedTimer>
#include <QPainter>

#include <filesystem>

namespace qm {
namespace {

// The button on the toolbar's dark background, every animation fixed at `seconds`.
QImage render(AIMagicButton& button, double seconds, double sparkSeconds = 0) {
    button.fixClock(seconds);
    for (double t = 0; t < sparkSeconds; t += 1.0 / 30) button.aura()->advanceSparks(1.0 / 30);
    QImage image(button.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(QColor(30, 31, 36));
    button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

std::filesystem::path shots() {
    const auto folder = std::filesystem::path(QM_TEST_OUTPUT_DIR) / "ai-magic";
    std::filesystem::create_directories(folder);
    return folder;
}

// A sheet of the button's states, one row per motion setting, saved for a look.
TEST(AIMagicButtonViewTest, RendersEveryStateAndSavesASheet) {
    QImage sheet(3 * 380, 2 * 150, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(30, 31, 36));
    QPainter painter(&sheet);
    for (const bool still : {false, true}) {
        const std::pair<const char*, std::optional<std::string>> states[] = {
            {"idle", std::nullopt}, {"hovered", std::nullopt}, {"working", "Finding the best moments\u2026"}};
        int column = 0;
        for (const auto& [name, status] : states) {
            AIMagicButton button([] {}, nullptr, still);
            button.setStatus(status);
            if (std::string(name) == "hovered") button.setHovering(true);
            button.resize(button.sizeHint());
            const QImage image = render(button, 0.6, 1.5);
            image.save(QString::fromStdString((shots() / (std::string(name) + (still ? "_still" : "") + ".png")).string()));
            painter.drawImage(QPoint(column * 380 + 10, (still ? 1 : 0) * 150 + 10), image);
            ++column;
        }
    }
    painter.end();
    ASSERT_TRUE(sheet.save(QString::fromStdString((shots() / "sheet.png").string())));
}

// The two effect views alone (the spinner of the working label turns in any case).
QImage effects(AIMagicButton& button, double seconds, double sparkSeconds = 0) {
    render(button, seconds, sparkSeconds);
    QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    button.aura()->render(&image);
    button.fill()->render(&image, button.fill()->pos());
    return image;
}

TEST(AIMagicButtonViewTest, ReduceMotionShowsStillVersions) {
    AIMagicButton still([] {}, nullptr, true);
    EXPECT_EQ(effects(still, 0.3), effects(still, 4.1, 2));  // no drift, no breathing, no sparks
    still.setStatus("Starting\u2026");  // the switch to the working look takes 0.25 s
    EXPECT_EQ(effects(still, 5.0), effects(still, 9.3, 2));
    EXPECT_FLOAT_EQ(still.aura()->state().intensity(), 1.0f);  // intensity changes change nothing

    AIMagicButton moving([] {}, nullptr, false);
    EXPECT_NE(effects(moving, 0.3), effects(moving, 4.1));
    moving.setStatus("Starting\u2026");
    EXPECT_FLOAT_EQ(moving.aura()->state().intensity(), 0.5f);
}

TEST(AIMagicButtonViewTest, OnlyThePillTakesClicksAndOnlyWhileIdle) {
    int calls = 0;
    AIMagicButton button([&] { ++calls; }, nullptr, true);
    button.resize(button.sizeHint());
    const QRectF pill = button.pillRect();
    auto* target = qobject_cast<QAbstractButton*>(button.childAt(pill.center().toPoint()));
    ASSERT_NE(target, nullptr);
    // The aura around the pill and the fill behind its label take no clicks.
    EXPECT_EQ(button.childAt(QPoint(4, 4)), nullptr);
    EXPECT_EQ(button.childAt(QPoint(static_cast<int>(pill.center().x()), 6)), nullptr);
    EXPECT_TRUE(button.fill()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(button.aura()->testAttribute(Qt::WA_TransparentForMouseEvents));

    target->click();
    EXPECT_EQ(calls, 1);
    // Hover tracking: the pointer entering and leaving the pill.
    QEnterEvent enter(pill.center(), pill.center(), pill.center());
    QCoreApplication::sendEvent(target, &enter);
    EXPECT_TRUE(button.model().hovering());
    EXPECT_FLOAT_EQ(button.aura()->state().intensity(), 1.0f);  // reduced motion: the aura stays
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(target, &leave);
    EXPECT_FALSE(button.model().hovering());
    button.setStatus("Looking at your recording\u2026");
    EXPECT_EQ(target->accessibleName(), "Looking at your recording\u2026");
    EXPECT_EQ(target->toolTip(), "Working on it\u2026");
    target->click();
    EXPECT_EQ(calls, 1);
    // A long status keeps the pill one line high.
    button.setStatus(std::string(300, 'x'));
    button.resize(200, button.sizeHint().height());
    EXPECT_EQ(button.pillRect().height(), AIMagicButtonModel::height);
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// Shown on screen, the effects move by themselves; hidden, they stop ticking.
TEST(AIMagicButtonViewTest, ShownEffectsAnimateOnTheirOwn) {
    AIMagicButton button([] {}, nullptr, false);
    button.show();
    const auto spin = [](int ms) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    spin(100);
    const QImage first = button.grab().toImage();
    spin(400);
    const QImage second = button.grab().toImage();
    EXPECT_NE(first, second);
    second.save(QString::fromStdString((shots() / "live.png").string()));
    button.hide();
}

}  // namespace
}  // namespace qm
