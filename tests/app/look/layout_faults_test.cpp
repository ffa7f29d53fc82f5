// The window checks' fault finder sees what a person would: text cut off by its widget and
// characters drawn as empty boxes; a label that fits passes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "support/layout_faults.hpp"

namespace qm {
namespace {

TEST(LayoutFaults, CutOffTextAndMissingGlyphsAreFoundAndFittingTextIsNot) {
    struct Case {
        const char* text;
        int width;
        bool wrap;
        bool button;
        const char* fault;  // the start of the fault found, or "" for none
    };
    const Case cases[] = {
        {"Fits", 200, false, false, ""},
        {"A label much wider than the forty pixels it was given", 40, false, false, "text wider than its label"},
        {"A wrapped label with many more words than its two lines can hold at this width", 80, true, false,
         "wrapped text cut off"},
        {"\u24D8 Note", 200, false, false, "missing glyph"},
        {"OK", 120, false, true, ""},
        {"A button titled far too long", 40, false, true, "text wider than its button"},
    };
    for (const Case& c : cases) {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        QWidget* shown = nullptr;
        if (c.button) {
            shown = new QPushButton(QString::fromUtf8(c.text));
        } else {
            auto* label = new QLabel(QString::fromUtf8(c.text));
            label->setWordWrap(c.wrap);
            if (c.wrap) label->setFixedHeight(2 * label->fontMetrics().height());
            shown = label;
        }
        shown->setFixedWidth(c.width);
        column->addWidget(shown);
        window.show();
        QApplication::processEvents();
        const auto faults = test::layoutFaults(&window);
        if (std::string(c.fault).empty()) {
            EXPECT_TRUE(faults.empty()) << c.text << ": " << (faults.empty() ? "" : faults.front());
        } else {
            ASSERT_EQ(faults.size(), 1u) << c.text;
            EXPECT_EQ(faults.front().rfind(c.fault, 0), 0u) << faults.front();
        }
    }
}

}  // namespace
}  // namespace qm
