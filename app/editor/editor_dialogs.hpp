#pragma once
// The editor's questions as Qt dialogs: file panels, alerts with buttons, a name field and
// error messages, each modal over the editor window.
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "editor/editor_services.hpp"

class QAbstractButton;
class QMessageBox;

namespace qm {

class QtEditorDialogs : public EditorDialogs {
public:
    explicit QtEditorDialogs(QWidget* parent = nullptr) : parent_(parent) {}

    std::optional<std::filesystem::path> chooseSaveFile(const std::string& title,
                                                        const std::filesystem::path& startFolder,
                                                        const std::string& proposedName,
                                                        const std::vector<FileFilter>& filters) override;
    std::optional<std::filesystem::path> chooseOpenFile(const std::string& title,
                                                        const std::vector<FileFilter>& filters) override;
    std::optional<std::filesystem::path> chooseFolder(const std::string& title, const std::string& prompt) override;
    // The question box ask() shows: the message as its title and first line, the buttons in
    // order (the first the default), each stored into *added.
    static std::unique_ptr<QMessageBox> questionBox(QWidget* parent, const std::string& message,
                                                    const std::string& informative,
                                                    const std::vector<std::string>& buttons,
                                                    std::vector<QAbstractButton*>* added = nullptr);
    int ask(const std::string& message, const std::string& informative,
            const std::vector<std::string>& buttons) override;
    std::optional<std::string> askText(const std::string& message, const std::string& informative,
                                       const std::string& placeholder,
                                       const std::vector<std::string>& buttons) override;
    void showError(const std::string& message) override;

    // The filter text of a file panel: "Preset files (*.qmpreset *.json);;All files (*)".
    static QString filterText(const std::vector<FileFilter>& filters);

private:
    // The window a dialog stands over: the sheet open over `parent_`, else `parent_`.
    QWidget* asker() const;
    QPointer<QWidget> parent_;
};

}  // namespace qm
