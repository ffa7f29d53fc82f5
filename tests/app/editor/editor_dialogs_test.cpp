// The editor's Qt dialogs, answered by a user simulated with timers; pictures of them are
// kept under test-output/ to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <filesystem>

#include "app/editor/editor_dialogs.hpp"

namespace qm {
namespace {

// Once the dialog is up: saves its picture, then runs `answer` on it.
void whenShown(const std::string& picture, std::function<void(QWidget*)> answer) {
    QTimer::singleShot(50, [picture, answer] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        const auto out = std::filesystem::path(QApplication::applicationDirPath().toStdString()).parent_path() /
                         "test-output" / "app";
        std::filesystem::create_directories(out);
        dialog->grab().save(QString::fromStdString((out / picture).string()));
        answer(dialog);
    });
}

void click(QWidget* dialog, const QString& text) {
    for (auto* button : dialog->findChildren<QPushButton*>())
        if (button->text() == text) return button->click();
    ADD_FAILURE() << "no button " << text.toStdString();
}

TEST(EditorDialogs, AQuestionAnswersWithTheButtonChosen) {
    QtEditorDialogs dialogs;
    for (const auto& [button, expected] : {std::pair{"Go Back", 0}, std::pair{"Cancel", 1}}) {
        whenShown("question.png", [b = QString(button)](QWidget* d) { click(d, b); });
        EXPECT_EQ(
            dialogs.ask("Go back to the recording before the last retake?",
                        "The new take and any edits made since are replaced by the earlier recording and its edits.",
                        {"Go Back", "Cancel"}),
            expected);
    }
}

// Escape dismisses a question: with a Cancel button it answers Cancel; without one it
// answers none of the buttons (a question whose first button keeps things going, such as
// "Keep Exporting", is then kept going by its caller).
TEST(EditorDialogs, EscapeDismissesAQuestion) {
    QtEditorDialogs dialogs;
    struct Case {
        std::vector<std::string> buttons;
        int expected;
    } cases[] = {{{"Keep Exporting", "Stop Export"}, -1}, {{"Go Back", "Cancel"}, 1}};
    for (const Case& c : cases) {
        whenShown("question-escape.png", [](QWidget* d) {
            QWidget* target = d->focusWidget() ? d->focusWidget() : d;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(target, &press);
        });
        EXPECT_EQ(dialogs.ask("Stop the export?", "The video isn't finished.", c.buttons), c.expected) << c.buttons[0];
    }
}

TEST(EditorDialogs, ANameFieldGivesItsTextOnSaveAndNothingOnCancel) {
    QtEditorDialogs dialogs;
    whenShown("name.png", [](QWidget* d) {
        d->findChild<QLineEdit*>("textField")->setText("  Acme ");
        click(d, "Save");
    });
    EXPECT_EQ(dialogs.askText("Save brand kit", "Saves the colour, font, watermark, title cards and lower third.",
                              "Brand name", {"Save", "Cancel"}),
              "  Acme ");
    whenShown("name-cancel.png", [](QWidget* d) { click(d, "Cancel"); });
    EXPECT_EQ(dialogs.askText("Save brand kit", "", "Brand name", {"Save", "Cancel"}), std::nullopt);
}

TEST(EditorDialogs, FileFilters) {
    EXPECT_EQ(QtEditorDialogs::filterText({{"Preset files", {"*.qmpreset", "*.json"}}, {"All files", {}}}),
              "Preset files (*.qmpreset *.json);;All files (*)");
}

}  // namespace
}  // namespace qm
