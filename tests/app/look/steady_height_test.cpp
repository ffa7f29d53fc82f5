// A sheet whose content changes between states keeps its tallest height, so its buttons stay
// where the pointer is.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/look/steady_height.hpp"
#include "app/sheets/sheet_frame.hpp"

namespace qm {
namespace {

void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

TEST(SteadyHeight, ASheetGrowsForMoreContentAndNeverShrinksWhileOpen) {
    SheetFrame sheet("Title", "What the sheet does.", nullptr);
    auto* tall = new QLabel("one\ntwo\nthree\nfour\nfive\nsix\nseven\neight", &sheet);
    auto* extra = new QLabel("nine\nten\neleven\ntwelve", &sheet);
    extra->hide();
    sheet.addContent(tall);
    sheet.addContent(extra);
    QPushButton* done = sheet.dismissButton("Done");
    sheet.addButtonRow({}, {done});
    sheet.show();
    settle();
    const int first = sheet.height();
    const int buttonTop = done->mapTo(&sheet, QPoint(0, 0)).y();
    EXPECT_GE(first, sheet.body()->totalSizeHint().height());

    tall->hide();  // a shorter state: the same height, the button where it was
    settle();
    EXPECT_EQ(sheet.height(), first);
    EXPECT_EQ(done->mapTo(&sheet, QPoint(0, 0)).y(), buttonTop);

    tall->show();
    extra->show();  // a taller state grows the sheet, and it stays that tall
    settle();
    const int grown = sheet.height();
    EXPECT_GT(grown, first);
    extra->hide();
    settle();
    EXPECT_EQ(sheet.height(), grown);
}

TEST(SteadyHeight, APlainWindowFollowsItsLayoutUpward) {
    QDialog dialog;
    dialog.setFixedWidth(300);
    auto* column = new QVBoxLayout(&dialog);
    auto* label = new QLabel("short");
    column->addWidget(label);
    column->addStretch(1);
    keepTallestHeight(&dialog, column);
    dialog.show();
    settle();
    const int first = dialog.height();
    label->setText("a\nmuch\ntaller\ntext\nthan\nbefore");
    settle();
    EXPECT_GT(dialog.height(), first);
    const int grown = dialog.height();
    label->setText("short");
    settle();
    EXPECT_EQ(dialog.height(), grown);
}

}  // namespace
}  // namespace qm
