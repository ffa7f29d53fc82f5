#pragma once
// "Previous Projects": the program's own list of the projects a user can go back to, recent
// ones first, each with its picture and name; Open (or a double click, or Return) opens the
// chosen one in an editor, Show in Files shows its package in the file manager.
#include <QWidget>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/shell/project_listing.hpp"

class QLabel;
class QListWidget;
class QPushButton;

namespace qm {

class ProjectsWindow final : public QWidget {
public:
    explicit ProjectsWindow(QWidget* parent = nullptr);

    // Shows these projects, the first one chosen.
    void setProjects(std::vector<ListedProject> projects);
    const std::vector<ListedProject>& projects() const { return projects_; }
    // The chosen project; none when the list is empty.
    const ListedProject* chosen() const;

    std::function<void(const std::filesystem::path&)> onOpen;
    std::function<void(const std::filesystem::path&)> onShowInFiles;

    QListWidget* list() const { return list_; }
    QPushButton* openButton() const { return open_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void openChosen();
    void updateButtons();

    std::vector<ListedProject> projects_;
    QListWidget* list_ = nullptr;
    QLabel* empty_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* reveal_ = nullptr;
};

}  // namespace qm
