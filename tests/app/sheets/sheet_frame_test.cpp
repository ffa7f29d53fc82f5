#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "app/look/format_number.hpp"
#include "app/look/theme.hpp"
#include "app/sheets/sheet_frame.hpp"

namespace qm {
namespace {

TEST(FormatNumberTest, FormatsOneNumberInTheCLocale) {
    struct Case {
        const char* format;
        double value;
        const char* text;
    } cases[] = {
        {"%.0f×", 6.0, "6×"},    {"%.1f s", 0.4, "0.4 s"}, {"%.2gx", 0.75, "0.75x"},
        {"%.2gx", 6.0, "6x"},    {"%.1f×", 6.0, "6.0×"},   {"%.1fx", 2.437, "2.4x"},
        {"100%%: %.0f", 3, "100%: 3"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatNumber(c.format, c.value), c.text) << c.format;
}

TEST(FormatNumberTest, AFormatThatDoesNotTakeOneNumberIsShownAsItIs) {
    EXPECT_EQ(formatNumber("%s", 1.0), "%s");
    EXPECT_EQ(formatNumber("%.1f %.1f", 1.0), "%.1f %.1f");
    EXPECT_EQ(formatNumber("plain", 1.0), "plain");
}

TEST(SheetFrameTest, WrapsItsSubtitleAndRunsTheMainActionOnlyWhileEnabled) {
    SheetFrame sheet("Tighten Pauses",
                     "A long explanation that goes on for several sentences. It must wrap inside the sheet "
                     "instead of being cut off. And a third sentence to make sure it needs three lines.",
                     nullptr);
    int runs = 0;
    QPushButton* main = sheet.mainButton("Tighten", Theme::accent);
    QObject::connect(main, &QPushButton::clicked, [&] { ++runs; });
    sheet.addButtonRow({sheet.dismissButton("Cancel")}, {main});
    sheet.adjustSize();
    EXPECT_EQ(sheet.width(), SheetFrame::sheetWidth);
    EXPECT_TRUE(sheet.subtitleLabel()->wordWrap());
    EXPECT_GT(sheet.subtitleLabel()->heightForWidth(SheetFrame::sheetWidth - 2 * SheetFrame::sheetPadding),
              2 * sheet.subtitleLabel()->fontMetrics().height());

    sheet.show();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    main->setEnabled(false);
    QApplication::sendEvent(&sheet, &press);
    EXPECT_EQ(runs, 0);
    main->setEnabled(true);
    QApplication::sendEvent(&sheet, &press);
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace qm
