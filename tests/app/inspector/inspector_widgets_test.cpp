// The shared inspector widgets: the wrapping layout, chips and cards that only report a
// click, and the brand-kit menu over a kit store of its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QAbstractButton>
#include <QTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include "app/inspector/inspector_view.hpp"
#include "app/inspector/inspector_widgets.hpp"
#include "core/settings/brand_kit_store.hpp"
#include "core/settings/user_defaults.hpp"
#include "editor/editor_document.hpp"
#include "editor/editor_fixture.hpp"
#include "editor/qt_editor_services.hpp"
#include "editor/still_preview.hpp"

using namespace qm;
using namespace qm::inspector;
using namespace qm::testing;

TEST(InspectorWidgets, TheFlowLayoutWrapsItsWidgetsLikeTheRule) {
    QWidget host;
    auto* flow = new FlowLayout(&host, 6);
    std::vector<QWidget*> items;
    for (int i = 0; i < 3; ++i) {
        auto* w = new QWidget;
        w->setFixedSize(100, 28);
        flow->addWidget(w);
        items.push_back(w);
    }
    EXPECT_EQ(flow->heightForWidth(300), 62);
    flow->setGeometry(QRect(0, 0, 300, 62));
    EXPECT_EQ(items[0]->pos(), QPoint(0, 0));
    EXPECT_EQ(items[1]->pos(), QPoint(106, 0));
    EXPECT_EQ(items[2]->pos(), QPoint(0, 34));
    EXPECT_EQ(FlowLayout().heightForWidth(300), 0);
}

TEST(InspectorWidgets, ChipsAndCardsReportAClickAndShowOnlyTheCallersSelection) {
    std::vector<std::string> clicked;
    ChipRow chips({{"a", "Alpha"}, {"b", "Beta"}}, [&](const std::string& v) { clicked.push_back(v); });
    chips.setSelection("zzz");  // matches nothing: no chip selected
    for (QPushButton* c : chips.chips()) EXPECT_FALSE(c->isChecked());
    chips.chips()[1]->click();
    EXPECT_EQ(clicked, (std::vector<std::string>{"b"}));
    EXPECT_FALSE(chips.chips()[1]->isChecked());  // the caller has not chosen it
    chips.setSelection("b");
    EXPECT_TRUE(chips.chips()[1]->isChecked());

    CardPicker cards({{"x", "X", Icon::quote}, {"y", "Y", Icon::arrowUpLeft}}, [&](const std::string& v) { clicked.push_back(v); });
    cards.setSelection("x");
    cards.cards()[1]->click();
    EXPECT_EQ(clicked.back(), "y");
    EXPECT_TRUE(cards.cards()[0]->isChecked());
    EXPECT_FALSE(cards.cards()[1]->isChecked());
}

TEST(InspectorWidgets, TheBrandKitMenuAppliesSetsTheDefaultAndDeletes) {
    EditorTempFolder folder;
    UserDefaults defaults(folder.path() / "defaults.json");
    BrandKitStore store(folder.path() / "kits", defaults);
    DocumentRig rig;
    EditorDocument& docRef = rig.open(writePackage(folder.path() / "pkg", {}));
    rig.settle();
    std::shared_ptr<EditorDocument> doc(std::shared_ptr<EditorDocument>{}, &docRef);
    InspectorView view(doc, nullptr, {&store, &defaults, {}, {}});
    docRef.setInspectorTab(InspectorTab::brand);
    QApplication::processEvents();

    auto kitMenu = [&]() -> QMenu* {
        for (auto* b : view.findChildren<QPushButton*>())
            if (b->text() == "Apply kit") return b->menu();
        return nullptr;
    };
    auto titles = [](QMenu* menu) {
        std::vector<std::string> out;
        for (QAction* a : menu->actions()) out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
        return out;
    };
    auto note = [&] {
        for (auto* l : view.findChildren<QLabel*>())
            if (l->text().startsWith("New recordings use")) return l->isVisibleTo(&view) ? l->text().toStdString() : "";
        return std::string();
    };
    ASSERT_NE(kitMenu(), nullptr);
    EXPECT_EQ(titles(kitMenu()), (std::vector<std::string>{"No saved kits yet"}));
    EXPECT_EQ(note(), "");

    BrandSettings brand;
    brand.color = RGBA{1, 0, 0, 1};
    const BrandKit kit = store.add("Studio", brand);
    QApplication::processEvents();
    EXPECT_EQ(titles(kitMenu()), (std::vector<std::string>{"Studio", "-", "Use for new recordings", "Delete"}));

    // Choosing the kit for new recordings stores its id in upper case and names it below.
    QMenu* forNew = kitMenu()->actions()[2]->menu();
    forNew->actions()[1]->trigger();
    QApplication::processEvents();
    const auto mark = defaults.text(BrandKitStore::defaultKey);
    ASSERT_TRUE(mark.has_value());
    EXPECT_EQ(*mark, kit.id.toString());
    EXPECT_EQ(QString::fromStdString(*mark).toUpper().toStdString(), *mark);
    EXPECT_EQ(note(), "New recordings use \u201CStudio\u201D.");
    EXPECT_EQ(kitMenu()->actions()[2]->menu()->actions()[1]->text().toStdString(), "Studio");
    EXPECT_TRUE(kitMenu()->actions()[2]->menu()->actions()[1]->isChecked()) << "the default kit is checked";
    EXPECT_FALSE(kitMenu()->actions()[2]->menu()->actions()[0]->isChecked());

    // Applying it replaces the project's brand as one step.
    kitMenu()->actions()[0]->trigger();
    QApplication::processEvents();
    EXPECT_EQ(docRef.project().brand.color, brand.color);

    // Deleting asks first; Cancel keeps the kit, Delete removes it and clears the default and
    // the note.
    const auto answer = [](const QString& button) {
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            EXPECT_EQ(box->text(), QString::fromUtf8("Delete the brand kit \u201CStudio\u201D?"));
            for (QAbstractButton* b : box->buttons())
                if (b->text() == button) b->click();
            timer->deleteLater();
        });
        timer->start(20);
    };
    answer("Cancel");
    kitMenu()->actions()[3]->menu()->actions()[0]->trigger();
    QApplication::processEvents();
    EXPECT_EQ(store.kits().size(), 1u) << "cancelled";
    answer("Delete");
    kitMenu()->actions()[3]->menu()->actions()[0]->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(store.kits().empty());
    EXPECT_FALSE(defaults.text(BrandKitStore::defaultKey).has_value());
    EXPECT_EQ(note(), "");
}
