#include "app/editor/editor_dialogs.hpp"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>

#include "app/look/alerts.hpp"
#include "app/look/file_dialogs.hpp"

namespace qm {

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

std::optional<std::filesystem::path> pathOf(const QString& chosen) {
    if (chosen.isEmpty()) return std::nullopt;
    return std::filesystem::path(chosen.toStdString());
}

// Escape dismisses a question that has no Cancel button (it answers none of its buttons),
// as it dismisses one that has.
class EscapeDismisses : public QObject {
public:
    explicit EscapeDismisses(QMessageBox* box) : QObject(box), box_(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == box_ && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
            box_->reject();
            return true;
        }
        return false;
    }

private:
    QMessageBox* box_;
};

}  // namespace

QWidget* QtEditorDialogs::asker() const {
    // A sheet over the window asks in its own name: the dialog stands over the sheet, and
    // when it closes the keyboard goes back to the sheet, not to the window it blocks.
    QWidget* modal = QApplication::activeModalWidget();
    for (QWidget* w = modal; w && parent_; w = w->parentWidget())
        if (w == parent_->window()) return modal;
    return parent_;
}

QString QtEditorDialogs::filterText(const std::vector<FileFilter>& filters) {
    QStringList parts;
    for (const auto& f : filters) {
        QStringList patterns;
        for (const auto& p : f.patterns) patterns << q(p);
        if (patterns.isEmpty()) patterns << "*";
        parts << q(f.description) + " (" + patterns.join(' ') + ")";
    }
    return parts.join(";;");
}

std::optional<std::filesystem::path> QtEditorDialogs::chooseSaveFile(const std::string& title,
                                                                     const std::filesystem::path& startFolder,
                                                                     const std::string& proposedName,
                                                                     const std::vector<FileFilter>& filters) {
    const QString folder = startFolder.empty() ? QDir::homePath() : q(startFolder.string());
    const QString start = QDir(folder).filePath(q(proposedName));
    bool packages = false;
    for (const auto& f : filters)
        for (const auto& pattern : f.patterns) packages |= q(pattern).endsWith(".qmproj");
    if (packages) {
        return pathOf(chooseProjectToSave(asker(), q(title), start, filterText(filters)));
    }
    return pathOf(chooseFileToSave(asker(), q(title), start, filterText(filters)));
}

std::optional<std::filesystem::path> QtEditorDialogs::chooseOpenFile(const std::string& title,
                                                                     const std::vector<FileFilter>& filters) {
    return pathOf(chooseFileToOpen(asker(), q(title), QDir::homePath(), filterText(filters)));
}

std::optional<std::filesystem::path> QtEditorDialogs::chooseFolder(const std::string& title,
                                                                   const std::string& prompt) {
    return pathOf(chooseExistingFolder(asker(), q(title), QDir::homePath(), q(prompt)));
}

std::unique_ptr<QMessageBox> QtEditorDialogs::questionBox(QWidget* parent, const std::string& message,
                                                          const std::string& informative,
                                                          const std::vector<std::string>& buttons,
                                                          std::vector<QAbstractButton*>* added) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setIcon(QMessageBox::NoIcon);
    box->setWindowTitle(q(message));
    box->setText(q(message));
    box->setInformativeText(q(informative));
    styleAlert(*box);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const auto role = buttons[i] == "Cancel" ? QMessageBox::RejectRole
                          : i == 0               ? QMessageBox::AcceptRole
                                                 : QMessageBox::ActionRole;
        QPushButton* button = box->addButton(q(buttons[i]), role);
        if (i == 0) box->setDefaultButton(button);
        if (added) added->push_back(button);
    }
    if (std::find(buttons.begin(), buttons.end(), "Cancel") == buttons.end()) new EscapeDismisses(box.get());
    return box;
}

int QtEditorDialogs::ask(const std::string& message, const std::string& informative,
                         const std::vector<std::string>& buttons) {
    std::vector<QAbstractButton*> added;
    const auto shown = questionBox(asker(), message, informative, buttons, &added);
    QMessageBox& box = *shown;
    box.exec();
    for (std::size_t i = 0; i < added.size(); ++i)
        if (box.clickedButton() == added[i]) return static_cast<int>(i);
    return -1;
}

std::optional<std::string> QtEditorDialogs::askText(const std::string& message, const std::string& informative,
                                                    const std::string& placeholder,
                                                    const std::vector<std::string>& buttons) {
    QDialog dialog(asker());
    dialog.setWindowTitle(q(message));
    auto* layout = new QVBoxLayout(&dialog);
    auto* title = new QLabel(q(message), &dialog);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto* text = new QLabel(q(informative), &dialog);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* field = new QLineEdit(&dialog);
    field->setObjectName("textField");
    field->setPlaceholderText(q(placeholder));
    field->setFixedSize(260, 24);
    layout->addWidget(field);
    auto* box = new QDialogButtonBox(&dialog);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        QPushButton* button =
            box->addButton(q(buttons[i]), i == 0 ? QDialogButtonBox::AcceptRole : QDialogButtonBox::RejectRole);
        if (i == 0) button->setDefault(true);
    }
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(box);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return field->text().toStdString();
}

void QtEditorDialogs::showError(const std::string& message) {
    QMessageBox box(asker());
    box.setWindowTitle(alertTitle(q(message)));
    box.setText(q(message));
    styleAlert(box, Icon::warning);
    box.addButton("OK", QMessageBox::AcceptRole);
    box.exec();
}

}  // namespace qm
