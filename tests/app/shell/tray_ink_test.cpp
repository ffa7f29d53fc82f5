#include <gtest/gtest.h>

#include <QPainter>

#include "app/shell/status_item.hpp"
#include "app/shell/tray_ink.hpp"

namespace qm {
namespace {

TEST(TrayInkTest, TheInkStandsOutOnEveryPanel) {
    struct Case {
        const char* panel;
        QColor colour;
        QColor ink;
    };
    const std::vector<Case> cases = {
        {"light grey taskbar", QColor(192, 192, 192), darkTrayInk},
        {"near-white tray", QColor(237, 237, 237), darkTrayInk},
        {"white", QColor(255, 255, 255), darkTrayInk},
        {"mid grey", QColor(128, 128, 128), darkTrayInk},
        {"dark grey", QColor(48, 48, 52), lightTrayInk},
        {"black", QColor(0, 0, 0), lightTrayInk},
        {"dark blue", QColor(20, 40, 90), lightTrayInk},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trayInkFor(c.colour), c.ink) << c.panel;
        // At least the 3:1 that icons and other graphics need to be made out.
        EXPECT_GE(contrastRatio(trayInkFor(c.colour), c.colour), 3.0) << c.panel;
    }
    // The old fixed near-white on a light grey panel: hardly to be seen.
    EXPECT_LT(contrastRatio(lightTrayInk, QColor(237, 237, 237)), 1.1);
    EXPECT_NEAR(contrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
}

TEST(TrayInkTest, ThePanelIsWhatSurroundsTheIcon) {
    // A 32-pixel strip of panel around a 24-pixel icon drawn in the other ink, with a red
    // neighbour poking in at one side.
    struct Case {
        const char* name;
        QColor panel;
    };
    for (const Case& c : {Case{"light", QColor(214, 214, 210)}, Case{"dark", QColor(30, 32, 36)}}) {
        QImage picture(32, 32, QImage::Format_RGB32);
        picture.fill(c.panel);
        QPainter p(&picture);
        const QRect icon(4, 4, 24, 24);
        p.drawImage(icon.topLeft(), StatusItemController::iconImage(statusIconFor(AppCoordinator::State::idle), 24,
                                                                    trayInkFor(c.panel) == darkTrayInk ? lightTrayInk
                                                                                                       : darkTrayInk));
        p.fillRect(QRect(0, 10, 3, 8), Qt::red);
        p.end();
        const auto panel = panelColourAround(picture, icon);
        ASSERT_TRUE(panel.has_value()) << c.name;
        EXPECT_EQ(panel->rgb(), c.panel.rgb()) << c.name;
    }
    EXPECT_FALSE(panelColourAround(QImage(8, 8, QImage::Format_RGB32), QRect(0, 0, 8, 8)).has_value());
}

}  // namespace
}  // namespace qm
