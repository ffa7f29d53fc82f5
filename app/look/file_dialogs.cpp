#include "app/look/file_dialogs.hpp"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLocale>
#include <QScreen>
#include <QStandardPaths>
#include <QTreeView>

#include <algorithm>

#include "core/settings/settings_paths.hpp"

namespace qm {
namespace {

QString firstChosen(QFileDialog& dialog) {
    sizeFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted) return QString();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.front();
}

// A package, its name typed or double-clicked, is the answer rather than a folder to open.
class PackageDialog : public QFileDialog {
public:
    PackageDialog(QWidget* parent, const QString& title, const QString& start, const QString& filter)
        : QFileDialog(parent, title, start, filter) {
        connect(this, &QFileDialog::directoryEntered, this, [this](const QString& entered) {
            if (isPackage(entered)) choose(entered);
        });
    }
    QString chosen;

    void accept() override {
        const QStringList files = selectedFiles();
        if (!files.isEmpty() && isPackage(files.front())) {
            choose(files.front());
            return;
        }
        QFileDialog::accept();
    }

    QString run() {
        const QString selected = firstChosen(*this);
        return chosen.isEmpty() ? selected : chosen;
    }

private:
    static bool isPackage(const QString& path) { return path.endsWith(".qmproj") && QFileInfo(path).isDir(); }
    void choose(const QString& path) {
        if (!chosen.isEmpty()) return;
        chosen = QDir::cleanPath(path);
        QDialog::done(QDialog::Accepted);
    }
};

}  // namespace

void sizeFileDialog(QFileDialog& dialog) {
    const QWidget* parent = dialog.parentWidget();
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    dialog.resize(std::min(900, room.width() * 9 / 10), std::min(580, room.height() * 8 / 10));
    // The detail columns (Qt's own dialog only) at the width of their longest usual text, the
    // name taking the rest: the dates and types are otherwise cut short.
    auto* details = dialog.findChild<QTreeView*>("treeView");
    if (!details) return;
    QHeaderView* header = details->header();
    if (header->count() < 4) return;
    const QFontMetrics metrics(details->font());
    const int padding = 3 * metrics.averageCharWidth() + 12;
    const QString latestDate = QLocale().toString(QDateTime(QDate(2026, 12, 28), QTime(23, 59, 59)), QLocale::ShortFormat);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->resizeSection(1, metrics.horizontalAdvance(QStringLiteral("1023.99 MiB")) + padding);
    header->resizeSection(2, metrics.horizontalAdvance(QStringLiteral("MPEG-4 video")) + padding);
    header->resizeSection(3, metrics.horizontalAdvance(latestDate) + padding);
}

QString usualFolder(UsualFolder kind) {
    // The videos folder is the one the projects folder is made in: one answer for the program.
    if (kind == UsualFolder::videos) {
        const QString videos = QString::fromStdString(SettingsPaths::fromEnvironment().videosFolder.string());
        return !videos.isEmpty() && QFileInfo(videos).isDir() ? videos : QDir::homePath();
    }
    const auto location = kind == UsualFolder::music ? QStandardPaths::MusicLocation
                          : kind == UsualFolder::pictures ? QStandardPaths::PicturesLocation
                                                          : QStandardPaths::HomeLocation;
    const QString folder = QStandardPaths::writableLocation(location);
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

QString chooseFileToOpen(QWidget* parent, const QString& title, const QString& folder, const QString& filter) {
    QFileDialog dialog(parent, title, folder.isEmpty() ? QDir::homePath() : folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return firstChosen(dialog);
}

QString chooseFileToSave(QWidget* parent, const QString& title, const QString& start, const QString& filter) {
    QFileDialog dialog(parent, title, start, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    return firstChosen(dialog);
}

QString chooseProjectToOpen(QWidget* parent, const QString& title, const QString& folder) {
    PackageDialog dialog(parent, title, folder, QString());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Open"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Project:"));
    return dialog.run();
}

QString chooseProjectToSave(QWidget* parent, const QString& title, const QString& start, const QString& filter) {
    PackageDialog dialog(parent, title, start, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    return dialog.run();
}

QString chooseExistingFolder(QWidget* parent, const QString& title, const QString& folder, const QString& acceptLabel) {
    QFileDialog dialog(parent, title, folder.isEmpty() ? QDir::homePath() : folder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (!acceptLabel.isEmpty()) dialog.setLabelText(QFileDialog::Accept, acceptLabel);
    return firstChosen(dialog);
}

}  // namespace qm
